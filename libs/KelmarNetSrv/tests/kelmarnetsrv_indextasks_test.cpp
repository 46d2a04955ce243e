// The index export task and the file transfer task, made for a logged-on client as the
// index service's requests make them and driven through their operations, against a
// started server whose live index "Main" holds a few indexed deeds; the files lie in
// the test's folder, and so do the index engine's temporary files.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_exportindextaskthread.h>
#include <kelmarnetsrv_filetransfertaskthread.h>
#include <kelmarnetsrv_serverlimits.h>

#include <Askwell_Sets.h>
#include <Textura_Resources.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;
using KelmarNetSrv::ExportIndexTaskThread;
using KelmarNetSrv::FileTransferTaskThread;
using ExportTaskPtr = Holdwell::CoPtr<ExportIndexTaskThread>;
using TransferTaskPtr = Holdwell::CoPtr<FileTransferTaskThread>;

const std::string kExportFailure =
    "Kelmar-Server experienced the following error(s) while index exporting:\r\n\r\n";
const std::string kUnknownTask = "pClientTaskManager->FindClientTaskThreadByTaskID(taskID, p)";

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string RandomBytes(std::size_t count)
{
    std::mt19937 random(static_cast<unsigned>(count));
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// How many descriptors of this process have the file open.
int OpenCount(const std::filesystem::path& file)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == file)
            ++count;
    }
    return count;
}

class IndexTasks : public ::testing::Test, public IndexServiceStore
{
protected:
    IndexTasks()
    {
        std::filesystem::create_directory(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
    }
    ~IndexTasks() override
    {
        if (previousTemp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", previousTemp.c_str(), 1);
    }

    void SetUp() override
    {
        server->SetServerLimits(limits);
        Start();
        Register("Main", true, "Main index");
        Indexes()->StartIndexerThread();
        ASSERT_FALSE(Indexes()->IsIndexerThreadTerminated());
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
    }
    void TearDown() override
    {
        // The tasks end before the server stops, with the index they hold.
        Manager()->TerminateAllTasks();
        KelmarTest::Eventually([&] { return Manager()->GetTaskCount() == 0; });
    }

    void StoreDeeds()
    {
        const char16_t* titles[] = {u"alte Burg", u"neue Burg", u"Dom am Markt"};
        for (int number = 1; number <= 3; ++number)
            Saved(number, titles[number - 1]);
        for (int number = 1; number <= 3; ++number)
            ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(number)));
    }
    Holdwell::CoPtr<Authenticators::IClientTaskManager> Manager()
    {
        return KelmarNetSrv::GetClientTaskManager(server.Get());
    }
    Holdwell::CoPtrC<KelmarIdx::IIndex> Index()
    {
        return Holdwell::CoPtrC<KelmarIdx::IIndex>(kim.token->OpenIndex(u"Main"));
    }
    static Holdwell::CoPtr<Askwell::IStringset> Sections(std::initializer_list<const char16_t*> ids)
    {
        const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
        Holdwell::CoPtr<Askwell::IEditStringset> edit;
        Holdwell::TryQueryInterface(edit, set);
        for (const char16_t* id : ids)
            edit->Add(String(id));
        return set;
    }
    ExportTaskPtr Export(const std::filesystem::path& file,
                         KelmarIdx::ExportFormatType format = KelmarIdx::etXML)
    {
        return ExportTaskPtr(new Holdwell::UnknownImplT<ExportIndexTaskThread>(
            kim.token, Index(), format, W(file.string()), Sections({u"TI"})));
    }
    // The engine's own export of the same sections.
    std::string Direct(KelmarIdx::ExportFormatType format = KelmarIdx::etXML)
    {
        vosk::ArrayT<String> sections;
        sections.Add(String(u"TI"));
        const std::filesystem::path file = folder.Path("direct.out");
        Index()->ExportContent(format, W(file.string()), kim.token->GetServices(), sections, {}, false);
        return KelmarTest::ReadFile(file);
    }
    TransferTaskPtr Transfer(const std::filesystem::path& file)
    {
        return TransferTaskPtr(
            new Holdwell::UnknownImplT<FileTransferTaskThread>(kim.token, W(file.string())));
    }
    // Ends the task as "TaskTerminate" does and waits until it has left the manager.
    void End(const Holdwell::CoPtr<KelmarNetSrv::ClientTaskThread>& task)
    {
        task->Terminate();
        EXPECT_TRUE(task->WaitFor(30000));
        EXPECT_TRUE(KelmarTest::Eventually([&] { return !Registered(task); }));
    }
    bool Registered(const Holdwell::CoPtr<KelmarNetSrv::ClientTaskThread>& task)
    {
        KelmarNetSrv::ClientTaskThreadPtr found;
        return Manager()->FindTask(task->GetTaskID(), found);
    }
    std::string StoredError(const Holdwell::CoPtr<KelmarNetSrv::ClientTaskThread>& task)
    {
        Textura::StringT<char> message;
        return Manager()->FindTaskErrorMessage(task->GetTaskID(), message)
                   ? std::string(message.c_str(), message.Length())
                   : "<no error>";
    }
    Answer Status(const Holdwell::CoPtr<KelmarNetSrv::ClientTaskThread>& task)
    {
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", kim.sessionID);
        return Post(port, "", headers,
                    Envelope("TaskStatus", "<Task ID=\"" + U8(task->GetTaskID().GetString()) + "\"/>",
                             std::string()));
    }
    static std::string Progress(const ExportTaskPtr& task)
    {
        std::int64_t minimum = -9, maximum = -9, current = -9;
        String message(u"kept");
        task->GetProgress(minimum, maximum, current, message);
        return std::to_string(minimum) + " " + std::to_string(maximum) + " " + std::to_string(current) + " " +
               U8(message);
    }

    KelmarNetSrv::ServerLimits limits;
    std::filesystem::path temp = folder.Path("temp");
    std::string previousTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    int port = -1;
    LoggedOnClient kim;
};

// ---- the index export task ----------------------------------------------------------------

// Until the export has returned the maximum stays one above everything the engine
// reported, so that a client never takes the export for done before the file is there.
TEST_F(IndexTasks, AnExportReportsTheEnginesProgressWithTheMaximumAboveUntilItCompleted)
{
    StoreDeeds();
    const ExportTaskPtr task = Export(folder.Path("out.xml"));
    const Holdwell::CoPtr<vosk::IProgress> progress(
        new Holdwell::UnknownImplT<KelmarNetSrv::ExportProgress>(task.Get()));
    EXPECT_EQ(Progress(task), "0 1 0 kept");
    struct Report
    {
        int minimum, maximum, position; // a minimum below 0: the position alone
        std::string reported;
    };
    const Report reports[] = {
        {0, 5, 0, "0 6 0 kept"},  {-1, 0, 3, "0 6 3 kept"}, {2, 4, 3, "2 5 3 kept"},
        {-1, 0, 7, "2 8 7 kept"}, {0, 3, 3, "0 4 3 kept"},
    };
    for (const Report& r : reports) {
        SCOPED_TRACE(r.reported);
        int position = r.position;
        if (r.minimum < 0)
            progress->SetPosition(position);
        else
            progress->SetRange(r.minimum, r.maximum, r.position);
        EXPECT_EQ(Progress(task), r.reported);
    }
    // The engine's own questions see its own values.
    EXPECT_EQ(progress->GetMinPosition(), 0);
    EXPECT_EQ(progress->GetMaxPosition(), 3);
    EXPECT_EQ(progress->GetPosition(), 3);
    EXPECT_FALSE(progress->IsInterrupted());

    // Completed: the engine's last values with the position at the maximum.
    task->Resume();
    ASSERT_TRUE(KelmarTest::Eventually([&] { return task->IsCompleted(); }));
    std::int64_t minimum, maximum, current;
    task->GetEngineProgress(minimum, maximum, current);
    EXPECT_EQ(Progress(task), "0 " + std::to_string(maximum) + " " + std::to_string(maximum) + " kept");
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(KelmarTest::ReadFile(folder.Path("out.xml")), Direct());
    End(task);
    EXPECT_EQ(KelmarTest::ReadFile(folder.Path("out.xml")), Direct()) << "the file stays after the end";
    EXPECT_TRUE(progress->IsInterrupted());
}

TEST_F(IndexTasks, AnExportEndedBeforeItRanExportsNothing)
{
    StoreDeeds();
    const ExportTaskPtr task = Export(folder.Path("never.xml"));
    End(task);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("never.xml")));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_EQ(StoredError(task), "<no error>");
}

TEST_F(IndexTasks, AFailedExportReachesTheClientWithCode4AndItsText)
{
    StoreDeeds();
    const ExportTaskPtr task = Export(folder.Path("no such folder") / "out.xml");
    // The failed task is still registered until its thread has gone home; "TaskStatus"
    // then answers the stored text.
    task->Resume();
    ASSERT_TRUE(task->WaitFor(30000));
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(task); }));
    const Answer answer = Status(task);
    EXPECT_EQ(answer.Header("X-Exception-Code"), "4");
    EXPECT_EQ(answer.body.find(kExportFailure), 0u) << answer.body;
    EXPECT_EQ(answer.body, StoredError(task));
    EXPECT_EQ(KelmarTest::CodeOf(task->GetExceptionInfo()), 4);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("no such folder")));
}

// The engine writes a temporary file and moves it over the path only at its end: an
// export ended before it completed leaves the path as it was, an earlier export
// included. The engine is asked to stop through the task's own progress channel as it
// takes its first step, and the task, ended before completion, deletes nothing.
TEST_F(IndexTasks, AnExportEndedBeforeItCompletedLeavesThePathAsItWas)
{
    StoreDeeds();
    const std::filesystem::path earlier = folder.Path("earlier.xml");
    const ExportTaskPtr first = Export(earlier);
    first->Resume();
    ASSERT_TRUE(KelmarTest::Eventually([&] { return first->IsCompleted(); }));
    End(first);
    const std::string before = KelmarTest::ReadFile(earlier);
    ASSERT_EQ(before, Direct());

    for (const std::filesystem::path& path : {earlier, folder.Path("new.xml")}) {
        SCOPED_TRACE(path.string());
        // Asked to end as the engine takes its first step: its cancel question answers
        // true from the start.
        const ExportTaskPtr task = Export(path);
        const Holdwell::CoPtr<vosk::IProgress> progress(
            new Holdwell::UnknownImplT<KelmarNetSrv::ExportProgress>(task.Get()));
        task->Terminate();
        EXPECT_TRUE(progress->IsInterrupted());
        vosk::ArrayT<String> sections;
        sections.Add(String(u"TI"));
        EXPECT_EQ(KelmarTest::RaisedText([&] {
                      Index()->ExportContent(KelmarIdx::etXML, W(path.string()), kim.token->GetServices(),
                                             sections, progress, false);
                  }),
                  "Index export has been interrupted.");
        ASSERT_TRUE(task->WaitFor(30000));
        ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(task); }));
        EXPECT_FALSE(task->IsCompleted());
    }
    EXPECT_EQ(KelmarTest::ReadFile(earlier), before);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("new.xml")));
}

// A client that polls as the network client does (it takes the export for done once the
// position equals the maximum, and ends the task then) finds the whole file in place,
// also when its first polls come before the task has even begun.
TEST_F(IndexTasks, AClientPollingTheExportStopsOnlyOnceTheFileIsInPlace)
{
    StoreDeeds();
    const std::string expected = Direct();
    for (const int delay : {0, 1000}) {
        SCOPED_TRACE(delay);
        const std::filesystem::path file = folder.Path("polled" + std::to_string(delay) + ".xml");
        const ExportTaskPtr task = Export(file);
        std::thread resume([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            task->Resume();
        });
        std::string last;
        int polls = 0;
        for (; polls < 3000; ++polls) {
            const Answer answer = Status(task);
            ASSERT_EQ(answer.status, 200) << answer.body;
            const auto value = [&](const char* name) {
                const std::size_t at = answer.body.find(std::string(name) + "=\"");
                return at == std::string::npos ? -2
                                               : std::atoll(answer.body.c_str() + at + std::strlen(name) + 2);
            };
            last = answer.body;
            if (value("Current") == value("Max"))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        resume.join();
        End(task);
        EXPECT_LT(polls, 3000) << last;
        EXPECT_EQ(KelmarTest::ReadFile(file), expected);
    }
}

// ---- the file transfer task ---------------------------------------------------------------

// Drives the transfer as "InitiateFileTransfer" and "ContinueFileTransfer" do: a
// request after each chunk but the last; the chunks' sizes and end-of-file flags. Each
// file is taken once at once after each request (the taking request thread reads the
// chunk), once with a pause that lets the task thread read it first, and once with a
// pause so short that the task thread, still looking for the next request, mostly
// finds it unclaimed after its moment's wait and reads it while the taker comes.
TEST_F(IndexTasks, ATransferHandsOutTheFileInChunksOfAtMostOneMebibyte)
{
    struct Case
    {
        std::size_t size;
        std::vector<std::pair<int, bool>> chunks;
    };
    const Case cases[] = {
        {0, {{0, true}}},
        {1048577, {{1048576, false}, {1, true}}},
        {2097152, {{1048576, false}, {1048576, true}}},
    };
    using std::chrono::microseconds;
    for (const auto& [c, pause] :
         {std::pair{cases[0], microseconds(0)}, std::pair{cases[1], microseconds(0)},
          std::pair{cases[2], microseconds(0)}, std::pair{cases[1], microseconds(30000)},
          std::pair{cases[2], microseconds(30000)}, std::pair{cases[1], microseconds(50)},
          std::pair{cases[2], microseconds(50)}}) {
        SCOPED_TRACE(std::to_string(c.size) + " with pauses of " + std::to_string(pause.count()) + " us");
        const std::filesystem::path file = folder.Path("file" + std::to_string(c.size));
        const std::string bytes = RandomBytes(c.size);
        KelmarTest::WriteFile(file, bytes);
        const TransferTaskPtr task = Transfer(file);
        EXPECT_EQ(task->GetFileSize(), c.size);
        task->Resume();
        const auto request = [&, &pause = pause] {
            task->RequestChunk();
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
        };
        // An empty file has its chunk ready without a request.
        if (c.size > 0)
            request();
        std::vector<std::pair<int, bool>> chunks;
        std::string received;
        for (bool end = false; !end && chunks.size() < 4;) {
            ZEPT::ByteArrayValuePtr chunk;
            task->TakeChunk(chunk, end);
            ASSERT_FALSE(chunk.IsNull());
            const ZEPT::ByteArray& got = chunk->GetValue();
            chunks.emplace_back(got.Count(), end);
            received.append(reinterpret_cast<const char*>(got.GetData()), got.Count());
            if (!end)
                request();
        }
        EXPECT_EQ(chunks, c.chunks);
        EXPECT_EQ(Sha256(received), Sha256(bytes));
        End(task);
        EXPECT_EQ(OpenCount(file), 0);
    }
}

// A transfer ended after any number of chunks, or while another request thread takes
// chunks as fast as it can, ends its thread and closes the file; what was handed out
// is the start of the file, and a take after the end hands out at most the chunk read
// just before it, then meets the unknown-task assertion.
TEST_F(IndexTasks, ATransferEndedMidwayEndsItsThreadAndHandedOutTheStartOfTheFile)
{
    constexpr int kChunk = FileTransferTaskThread::kChunkSize;
    const std::filesystem::path file = folder.Path("midway");
    const std::string bytes = RandomBytes(16 * kChunk + 1);
    KelmarTest::WriteFile(file, bytes);
    // Takes chunks until the file's end or a take fails: the bytes, and the failure's
    // asserted condition (empty at the end of the file).
    const auto drain = [](const TransferTaskPtr& task, std::string& received, int chunks) {
        for (int i = 0; i < chunks; ++i) {
            ZEPT::ByteArrayValuePtr chunk;
            bool end = false;
            const std::string raised = KelmarTest::RaisedTextOr([&] { task->TakeChunk(chunk, end); }, "");
            if (!raised.empty())
                return KelmarTest::AssertedCondition(raised);
            received.append(reinterpret_cast<const char*>(chunk->GetValue().GetData()),
                            chunk->GetValue().Count());
            if (end)
                return std::string();
            task->RequestChunk();
        }
        return std::string("<taking>");
    };
    for (const int taken : {0, 1, 3, -1}) {
        SCOPED_TRACE(taken < 0 ? std::string("while another thread takes")
                               : std::to_string(taken) + " taken");
        const TransferTaskPtr task = Transfer(file);
        task->Resume();
        task->RequestChunk();
        std::string received;
        std::string outcome;
        std::thread taker;
        if (taken < 0) {
            taker = std::thread([&] { outcome = drain(task, received, 100); });
            // Ends while the other thread is taking, mostly after a few chunks.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        } else {
            EXPECT_EQ(drain(task, received, taken), "<taking>");
        }
        task->Terminate();
        EXPECT_TRUE(task->WaitFor(30000)) << "the thread ended";
        if (taker.joinable())
            taker.join();
        else
            outcome = drain(task, received, 2);
        EXPECT_TRUE(outcome == kUnknownTask || (outcome.empty() && received.size() == bytes.size()))
            << outcome;
        EXPECT_TRUE(received.size() % kChunk == 0 || received.size() == bytes.size()) << received.size();
        EXPECT_EQ(Sha256(received), Sha256(bytes.substr(0, received.size())));
        EXPECT_GE(received.size(), static_cast<std::size_t>(std::max(taken, 0)) * kChunk);
        if (taken >= 0) {
            EXPECT_LE(received.size(), static_cast<std::size_t>(taken + 1) * kChunk);
        }
        EXPECT_TRUE(KelmarTest::Eventually([&] { return !Registered(task); }));
        EXPECT_EQ(OpenCount(file), 0);
    }
}

TEST_F(IndexTasks, AFileThatCannotBeOpenedStartsNoTask)
{
    const std::filesystem::path missing = folder.Path("missing.bin");
    const std::string expected = KelmarTest::RaisedText([&] {
        Streams::FileBinaryReadStream::Create(W(missing.string()), Streams::amRead, Streams::crOpenExisting,
                                              Streams::smShareRead | Streams::smShareWrite, true);
    });
    EXPECT_EQ(KelmarTest::RaisedText([&] { Transfer(missing); }), expected);
    EXPECT_EQ(Manager()->GetTaskCount(), 0);
}

// A task that ended without a chunk answers a waiting TakeChunk as a request after its
// end is answered; a task whose read failed answers its own stored text.
TEST_F(IndexTasks, ATransferTaskIsFoundByItsClassAndAnEndedOneAnswersAsARequestAfterItsEnd)
{
    const std::filesystem::path file = folder.Path("file");
    KelmarTest::WriteFile(file, "0123456789");
    const TransferTaskPtr task = Transfer(file);
    task->Resume();
    EXPECT_EQ(OpenCount(file), 1);
    // The task found by its id turns into its class; a task of another class does not.
    KelmarNetSrv::ClientTaskThreadPtr found;
    ASSERT_TRUE(Manager()->FindTask(task->GetTaskID(), found));
    TransferTaskPtr transfer;
    EXPECT_GE(Holdwell::TryQueryInterface(transfer, found), 0);
    EXPECT_EQ(transfer.Get(), task.Get());
    const ExportTaskPtr other = Export(folder.Path("other.xml"));
    EXPECT_LT(Holdwell::TryQueryInterface(transfer, KelmarNetSrv::ClientTaskThreadPtr(other)), 0);
    End(other);
    found = nullptr;
    transfer = nullptr;
    End(task);
    EXPECT_EQ(OpenCount(file), 0);
    ZEPT::ByteArrayValuePtr chunk;
    bool end = false;
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { task->TakeChunk(chunk, end); })),
              kUnknownTask);

    // A file the system reports with a size and refuses to read.
    const std::filesystem::path refusing = "/sys/class/net/lo/speed";
    std::error_code error;
    if (!std::filesystem::is_regular_file(refusing, error) ||
        std::filesystem::file_size(refusing, error) == 0)
        GTEST_SKIP() << refusing << " is not there to fail a read";
    // Read by the taking request thread, and by the task thread during a pause.
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "with a pause" : "at once");
        const TransferTaskPtr failing = Transfer(refusing);
        failing->Resume();
        failing->RequestChunk();
        if (pause)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { failing->TakeChunk(chunk, end); });
        ASSERT_TRUE(failing->WaitFor(30000));
        EXPECT_EQ(KelmarTest::CodeOf(raised), 4);
        const Textura::StringT<char> message = Textura::GetMessage(raised);
        const std::string text(message.c_str(), message.Length());
        EXPECT_EQ(
            text.find(
                "While transferring file /sys/class/net/lo/speed Kelmar-Server experienced the following "
                "error(s):\r\n\r\n"),
            0u)
            << text;
        EXPECT_GT(text.size(), 90u) << "the read failure's own message follows";
        EXPECT_EQ(text, StoredError(failing));
    }
}

class ShortTaskWait : public IndexTasks
{
protected:
    ShortTaskWait() { limits.TaskWaitTimeout = 200; }
};

// A chunk that never comes ends the wait at the server's limit; of two requests that
// wait for one chunk, one takes it and the other meets the limit.
TEST_F(ShortTaskWait, TakeChunkWaitsNoLongerThanTheServersLimit)
{
    const std::filesystem::path file = folder.Path("file");
    KelmarTest::WriteFile(file, "0123456789");
    const TransferTaskPtr task = Transfer(file);
    task->Resume();
    ZEPT::ByteArrayValuePtr chunk;
    bool end = false;
    const auto start = std::chrono::steady_clock::now();
    const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { task->TakeChunk(chunk, end); });
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(KelmarTest::CodeOf(raised), 16);
    EXPECT_EQ(std::string(Textura::GetMessage(raised).c_str()), "Task is still running.");
    EXPECT_TRUE(Registered(task)) << "the client's terminate request ends it";

    task->RequestChunk();
    std::string outcomes[2];
    std::thread takers[2];
    for (int i = 0; i < 2; ++i)
        takers[i] = std::thread([&, i] {
            ZEPT::ByteArrayValuePtr mine;
            bool mineAtEnd = false;
            try {
                task->TakeChunk(mine, mineAtEnd);
                outcomes[i] = std::to_string(mine->GetValue().Count()) + (mineAtEnd ? " end" : "");
            } catch (const Faulter::InformativeException& e) {
                outcomes[i] = std::to_string(KelmarTest::CodeOf(e.GetExceptionInfo()));
            }
        });
    for (std::thread& taker : takers)
        taker.join();
    std::sort(std::begin(outcomes), std::end(outcomes));
    EXPECT_EQ(outcomes[0], "10 end");
    EXPECT_EQ(outcomes[1], "16");
    End(task);
}

} // namespace
