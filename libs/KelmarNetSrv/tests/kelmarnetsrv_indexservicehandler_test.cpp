// The requests of "Kelmar/IndexService" as a client sends them: dynamic requests over
// HTTP on loopback with the session header of a logged-on client, against a started
// server whose live index "Main" indexes the deeds' titles; the server's temporary
// folder is the test's own.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"
#include "kelmarnetsrv_rawhttp.h"
#include "kelmarnetsrv_servicetesting.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_createindexremotelytaskthread.h>
#include <kelmarnetsrv_serverlimits.h>

#include <kelmardoc_keyrangecollector.h>

#include <Askwell_MoskXML.h>
#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_Properties.h>
#include <ZEPT_TextUtils.h>
#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;

// Sends index-service requests from three logged-on clients, kim, wolf and admin, and checks the
// answers together with the server's task manager and the files on disk. Transfers, exports and
// remote index creation run as tasks: the first request returns a task ID, later requests name it,
// and Terminate ends the task and waits until the manager has dropped it. The base fixture points
// TMPDIR at its own folder before the server starts, so remote index files can be listed there.
// Derived fixtures change limits, SQL permission or the rights table before the base SetUp starts
// the server.
const std::string kUnknownTask = "pClientTaskManager->FindClientTaskThreadByTaskID(taskID, p)";

std::string Text(const Request& request, const char16_t* name)
{
    String value;
    ZEPT::Convert(value, request->GetResult(name));
    return U8(value);
}

std::string Message(const Faulter::ExceptionInfoPtr& error)
{
    return error.IsNull() ? "<none>" : std::string(error->GetMessage());
}

// The set is created through its reading interface and filled through the editing one, both on the
// same object. An empty list gives an empty set, which Create sends as "no ranges".
Holdwell::CoPtr<Askwell::IStringset> Strings(const std::vector<std::string>& texts)
{
    const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
    Holdwell::CoPtr<Askwell::IEditStringset> edit;
    Holdwell::TryQueryInterface(edit, set);
    for (const std::string& text : texts)
        edit->Add(W(text));
    return set;
}

std::vector<std::string> Names(const Request& request)
{
    std::vector<std::string> names;
    // An answer without a string set gives null here, which the loop condition turns into an empty
    // list.
    const Holdwell::CoPtr<Askwell::IStringset> set =
        Askwell::ValueInterface<Askwell::IStringset>(request->GetResult(u"FileNames"));
    for (; set && !set->AtEnd(); set->Next())
        names.push_back(U8(set->Peek()));
    return names;
}

class IndexServiceHandler : public ::testing::Test, public IndexServiceStore
{
protected:
    IndexServiceHandler()
    {
        // The folder must exist and TMPDIR must point to it before SetUp starts the server. The
        // previous value is already saved by now, because member initializers run before this
        // body.
        std::filesystem::create_directory(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
    }
    ~IndexServiceHandler() override
    {
        // An empty saved value stands for a variable that was not set, so it is removed again. The
        // environment belongs to the whole process, and later tests would otherwise inherit a
        // folder that is gone.
        if (previousTemp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", previousTemp.c_str(), 1);
    }
    void SetUp() override
    {
        // Must come before Start. Derived fixtures change the limits in their constructors, which
        // have run by this time.
        server->SetServerLimits(limits);
        Start();
        Register("Main", true, "Main index");
        // The port is known only once the server has started, and each ServiceClient needs it.
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
        wolf = LogOn(*server, u"U-WOLF");
        admin = LogOn(*server, u"U-ADMIN");
    }
    void TearDown() override
    {
        // Ends tasks a test left behind, for example after a failed assertion, and waits for them,
        // so that no task thread still uses the server or the folders while the fixture is being
        // destroyed.
        Manager()->TerminateAllTasks();
        KelmarTest::Eventually([&] { return Manager()->GetTaskCount() == 0; });
    }
    Holdwell::CoPtr<Authenticators::IClientTaskManager> Manager()
    {
        return KelmarNetSrv::GetClientTaskManager(server.Get());
    }
    // True while the manager still lists the task. An ended task leaves the manager on its own
    // thread, so tests poll this instead of asking once.
    bool Known(const std::string& id)
    {
        KelmarNetSrv::ClientTaskThreadPtr task;
        return Manager()->FindTask(Vexbind::COMID(W(id)), task);
    }
    // Serves failure messages: the manager can still give the error text of a build that failed,
    // which says more than an empty list of files.
    std::string StoredError(const std::string& id)
    {
        Textura::StringT<char> message;
        return Manager()->FindTaskErrorMessage(Vexbind::COMID(W(id)), message)
                   ? std::string(message.c_str(), message.Length())
                   : "<no error>";
    }
    void Terminate(const std::string& id)
    {
        KelmarNetSrv::ClientTaskThreadPtr task;
        // The task may have ended by itself already; then there is nothing to terminate and the
        // wait below succeeds at once.
        if (Manager()->FindTask(Vexbind::COMID(W(id)), task))
            task->Terminate();
        // Terminate does not wait for the thread. Tests that look for leftover files afterwards
        // depend on the task having left the manager.
        EXPECT_TRUE(KelmarTest::Eventually([&] { return !Known(id); }));
    }
    std::string Initiate(ServiceClient& client, const std::string& file,
                         Faulter::ExceptionInfoPtr* error = nullptr)
    {
        const Request request = client.Make(u"InitiateFileTransfer");
        request->SetParam(u"FileNameOnServer", ZEPT::VariantValue(W(file)));
        const Faulter::ExceptionInfoPtr raised = client.Send(request);
        // A caller that passes error judges the outcome itself; for the others an error fails the
        // test. Either way a refused transfer returns an empty ID.
        if (error)
            *error = raised;
        else
            EXPECT_TRUE(raised.IsNull()) << Message(raised);
        return raised.IsNull() ? Text(request, u"TaskID") : std::string();
    }
    // The whole file through "ContinueFileTransfer", one decoded chunk each.
    std::vector<std::string> Chunks(ServiceClient& client, const std::string& taskID)
    {
        std::vector<std::string> chunks;
        // The bound ends the loop if the server never reports the end of the file; with chunks of
        // one mebibyte it allows for 100 MiB.
        for (int round = 0; round < 100; ++round) {
            const Request request = client.Make(u"ContinueFileTransfer");
            request->SetParam(u"FileTransferTaskID", ZEPT::VariantValue(W(taskID)));
            const Faulter::ExceptionInfoPtr error = client.Send(request);
            EXPECT_TRUE(error.IsNull()) << Message(error);
            if (!error.IsNull())
                break;
            String hex;
            ZEPT::Convert(hex, request->GetResult(u"ReadBytes"));
            vosk::ArrayT<unsigned char> bytes;
            ZEPT::DecodeHex(hex, bytes);
            // Added before the end flag is read, because the last chunk carries data together with
            // the flag. An empty file therefore gives one empty chunk, not none.
            chunks.emplace_back(reinterpret_cast<const char*>(bytes.GetData()), bytes.Count());
            bool end = false;
            ZEPT::Convert(end, request->GetResult(u"EndOfFile"));
            if (end)
                break;
        }
        return chunks;
    }
    // Asks for one chunk and returns just the error text, for the cases where the task must be
    // unknown to the client.
    std::string Continue(ServiceClient& client, const std::string& taskID)
    {
        const Request request = client.Make(u"ContinueFileTransfer");
        request->SetParam(u"FileTransferTaskID", ZEPT::VariantValue(W(taskID)));
        return Message(client.Send(request));
    }
    // Both ends belong to the range: Range(1, 8) covers eight deeds. The text is the form in which
    // "KeyRangeSets" carries a range set.
    static std::string Range(int first, int last)
    {
        KelmarDoc::KeyRangeSet set;
        set.SetRange(KelmarDoc::KeyRange(KelmarDef::BlockKey(Key(first).GetText()),
                                         KelmarDef::BlockKey(Key(last).GetText())));
        return U8(set.ToStringW(true));
    }
    // Returns the request unsent, so that a test can still replace the definition or add a filter.
    // The new index is called "Copy" and follows the definition "Main"; Held opens it under the
    // same two names.
    Request Create(ServiceClient& client, const std::vector<std::string>& ranges)
    {
        const Request request = client.Make(u"CreateIndexRemotely");
        request->SetParam(u"IndexID", ZEPT::VariantValue(String(u"Copy")));
        request->SetParam(u"IndexDefID", ZEPT::VariantValue(String(u"Main")));
        for (const char16_t* flag : {u"CheckupAllowedIndexSectionsOnly", u"CheckupReliableDescriptorsOnly",
                                     u"IndexHierarchicalFields", u"FastIndexing"})
            request->SetParam(flag, ZEPT::VariantValue(false));
        request->SetParam(u"KeyRangeSets", Askwell::QueryValue(Strings(ranges)));
        return request;
    }
    // This request waits on the server until the build is done or the wait limit is reached, so a
    // successful answer also tells the test that the files are complete.
    Request FileNames(ServiceClient& client, const std::string& taskID)
    {
        const Request request = client.Make(u"GetIndexFileNamesOnServer");
        request->SetParam(u"TaskID", ZEPT::VariantValue(W(taskID)));
        return request;
    }
    std::vector<std::string> RemoteFiles() const
    {
        std::vector<std::string> files;
        // The prefix test keeps other temporary files out of the list; after a task has ended, an
        // empty list means that its index files are gone.
        for (const auto& entry : std::filesystem::directory_iterator(temp))
            if (entry.path().filename().string().rfind("RemoteIndex_", 0) == 0)
                files.push_back(entry.path().string());
        return files;
    }
    // The deeds 1 to `last` that the remote index of the file family holds.
    std::vector<int> Held(const std::string& family, int last)
    {
        const Holdwell::CoPtr<KelmarIdx::LocalIndexProxy> proxy = KelmarIdx::LocalIndexProxy::Create(
            W((temp / family).string()), String(u"Copy"), String(u"Main"), String());
        // Keeps a database connection reserved for this thread while the index is opened and
        // searched.
        const Tablora::ReserveConnectionForThread reservation(
            server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarIdxStream::Index> index(
            server->GetSession()->GetServices()->GetService<KelmarDoc::IIndexService>()->OpenLocalIndex(
                Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>(proxy), KelmarDoc::liomOpen));
        std::vector<int> held;
        for (int number = 1; number <= last; ++number) {
            Holdwell::CoPtr<KelmarIdxStream::IBlockInfo> info;
            // Asks for each key in turn, so a deed beyond last would go unnoticed. Callers pass a
            // number above the expected range to see that nothing extra was indexed.
            if (index->FindDocInfoByDocKey(Key(number), info))
                held.push_back(number);
        }
        // Closed before returning, because the callers go on to terminate the task that owns these
        // files.
        index->Close();
        return held;
    }
    void WriteFile(const std::filesystem::path& file, std::size_t size)
    {
        std::string bytes(size, '\0');
        // The fixed seed gives the same bytes in each run, and varied content shows swapped or
        // repeated chunks, which a file of zeros would hide.
        std::mt19937 random(7);
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        KelmarTest::WriteFile(file, bytes);
    }

    KelmarNetSrv::ServerLimits limits;
    std::filesystem::path temp = folder.Path("temp");
    // getenv returns null for an unset variable, and a string must not be built from null, hence
    // the test first.
    std::string previousTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    int port = -1;
    LoggedOnClient kim, wolf, admin;
};

// ---- the handler ---------------------------------------------------------------------------

TEST_F(IndexServiceHandler, NamesAreExactAndParametersAreReadBeforeAnythingElse)
{
    ServiceClient client(port, admin.sessionID);
    // The name differs from "ExportIndex" in case alone and is not recognized.
    EXPECT_EQ(Message(client.Send(client.Make(u"exportindex"))),
              "Could not handle request 'exportindex' in the context of URI='Kelmar/IndexService'");
    // Without "SectionIDs" the missing parameter is named before the index is looked for.
    const Request noSections = client.Make(u"ExportIndex");
    // No index of this name is registered, so the complaint about "SectionIDs" shows which check
    // runs first.
    noSections->SetParam(u"IndexID", ZEPT::VariantValue(String(u"Nowhere")));
    EXPECT_EQ(Message(client.Send(noSections)),
              "Request 'ExportIndex' of 'Kelmar/IndexService' needs the parameter 'SectionIDs'.");
    // The empty cursor id is refused before the cursor is looked for.
    const Request peek = client.Make(u"TermHitCursor_PeekTermHit");
    EXPECT_EQ(Message(client.Send(peek)),
              "Request 'TermHitCursor_PeekTermHit' of 'Kelmar/IndexService' needs the parameter 'CursorID'.");
}

TEST_F(IndexServiceHandler, OnlyAnAdministratorExportsAndAnEmptyOrUnknownFormatIsXML)
{
    ServiceClient ordinary(port, kim.sessionID);
    ServiceClient administrator(port, admin.sessionID);
    const std::filesystem::path file = folder.Path("export.xml");
    // The empty text and "etXML" are not names of the format, yet both have to produce the same
    // XML export as "XML".
    for (const char* format : {"", "XML", "etXML"}) {
        SCOPED_TRACE(format);
        // Removed in each round, so the file's existence later proves this round's export and not
        // the one before.
        std::filesystem::remove(file);
        // The ordinary client goes first; after the administrator's export the check that no file
        // was written would mean nothing.
        for (ServiceClient* client : {&ordinary, &administrator}) {
            const Request request = client->Make(u"ExportIndex");
            request->SetParam(u"IndexID", ZEPT::VariantValue(String(u"Main")));
            request->SetParam(u"FileName", ZEPT::VariantValue(W(file.string())));
            request->SetParam(u"SectionIDs", Askwell::QueryValue(Strings({"TI"})));
            request->SetParam(u"ExportFormatType", ZEPT::VariantValue(W(format)));
            const Faulter::ExceptionInfoPtr error = client->Send(request);
            if (client == &ordinary) {
                EXPECT_EQ(Message(error), "Request 'ExportIndex' needs an administrator.");
                EXPECT_EQ(KelmarTest::CodeOf(error), 18);
                EXPECT_FALSE(std::filesystem::exists(file));
                continue;
            }
            ASSERT_TRUE(error.IsNull()) << Message(error);
            const std::string id = Text(request, u"TaskID");
            // The answer comes when the task has started, not when it has written, so the file has
            // to be waited for.
            EXPECT_TRUE(KelmarTest::Eventually([&] { return std::filesystem::exists(file); }));
            Terminate(id);
        }
        // Just the start of the file is compared, since the wait above ended with the file's
        // existence and not with the end of the export.
        EXPECT_EQ(KelmarTest::ReadFile(file).rfind("<?xml", 0), 0u);
    }
}

// ---- file transfer ---------------------------------------------------------------------------

TEST_F(IndexServiceHandler, AFileTransfersInChunksOfOneMebibyteAsHexLines)
{
    ServiceClient client(port, admin.sessionID);
    struct Case
    {
        std::size_t size;
        std::vector<std::size_t> chunks;
    };
    // Two full chunks must not be followed by an empty third one, so the end is reported along
    // with the last full chunk. One byte more than a chunk gives a second chunk of one byte, and
    // an empty file gives a single empty chunk.
    for (const Case& item : {Case{0, {0}}, Case{2097152, {1048576, 1048576}}, Case{1048577, {1048576, 1}}}) {
        SCOPED_TRACE(item.size);
        const std::filesystem::path file = folder.Path("file.bin");
        WriteFile(file, item.size);
        const Request request = client.Make(u"InitiateFileTransfer");
        request->SetParam(u"FileNameOnServer", ZEPT::VariantValue(W(file.string())));
        ASSERT_TRUE(client.Send(request).IsNull());
        // Starts with a value that none of the cases has, so a size that is not filled in shows
        // up.
        unsigned long long size = 99;
        ZEPT::Convert(size, request->GetResult(u"FileSize"));
        EXPECT_EQ(size, item.size);
        const std::string id = Text(request, u"TaskID");
        const std::vector<std::string> chunks = Chunks(client, id);
        std::vector<std::size_t> sizes;
        std::string all;
        for (const std::string& chunk : chunks) {
            sizes.push_back(chunk.size());
            all += chunk;
        }
        EXPECT_EQ(sizes, item.chunks);
        // EXPECT_TRUE on the comparison keeps a mismatch from printing megabytes of binary data.
        EXPECT_TRUE(all == KelmarTest::ReadFile(file));
        Terminate(id);
        // Once terminated, the task ID is worth nothing, even to the client that started the
        // transfer.
        EXPECT_NE(Continue(client, id).find(kUnknownTask), std::string::npos);
    }
    // The hex text itself: 140 upper-case digits and CR LF per line.
    const std::filesystem::path file = folder.Path("lines.bin");
    WriteFile(file, 200);
    const std::string id = Initiate(client, file.string());
    const Request request = client.Make(u"ContinueFileTransfer");
    request->SetParam(u"FileTransferTaskID", ZEPT::VariantValue(W(id)));
    ASSERT_TRUE(client.Send(request).IsNull());
    const std::string hex = Text(request, u"ReadBytes");
    const std::size_t firstBreak = hex.find("\r\n");
    // 140 digits are 70 bytes. The 200 bytes of this file therefore fill two lines and leave 60
    // bytes, 120 digits, for a third.
    EXPECT_EQ(firstBreak, 140u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF\r\n"), std::string::npos);
    Terminate(id);
}

// A chunk's answer as it travels: byte for byte the dynamic requests' own writing of the
// chunk's hexadecimal text as a String value, for files of every byte value at odd
// lengths, a second chunk of a few bytes and an empty file among them.
TEST_F(IndexServiceHandler, AChunksAnswerIsTheWrittenHexadecimalStringByteForByte)
{
    ServiceClient client(port, admin.sessionID);
    const std::filesystem::path file = folder.Path("bytes.bin");
    // The sizes sit around the line and chunk limits: 7033 bytes are 100 full lines of 70 and a
    // rest of 33, 1048575 is one byte short of a chunk, and 1048717 leaves a second chunk of 141
    // bytes, two full lines and one byte.
    for (const std::size_t size :
         {std::size_t(0), std::size_t(1), std::size_t(257), std::size_t(70 * 100 + 33), std::size_t(1048575),
          std::size_t(1048576 + 141)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // Because 7 and 256 share no factor, each block of 256 bytes contains every byte value
        // once; adding i / 256 shifts the blocks against each other, so they differ.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 256);
        KelmarTest::WriteFile(file, bytes);
        const std::string id = Initiate(client, file.string());
        // The request is written by hand and posted raw, because ServiceClient would hand back
        // parsed results and this test needs the bytes of the answer.
        Headers headers = {{"X-Content-Kind", "Dynamic-Request"},
                           {"X-Content-Format", "MoskXML"},
                           {"X-Kelmar-Session-ID", admin.sessionID}};
        const std::string body = "<DynamicRequest Name=\"ContinueFileTransfer\"><Params><Property "
                                 "Name=\"FileTransferTaskID\" Type=\"String\" Value=\"" +
                                 id + "\"/></Params></DynamicRequest>";
        // The first condition gives the empty file its one round. For 1048717 bytes the loop runs
        // at 0 and at 1048576, and the second round expects 141 bytes with the end flag set.
        for (std::size_t at = 0; at == 0 || at < size; at += 1048576) {
            const std::size_t length = std::min<std::size_t>(size - at, 1048576);
            const Answer answer = Post(port, "Kelmar/IndexService", headers, body);
            ASSERT_EQ(answer.status, 200) << answer.body.substr(0, 200);
            // A compressed body could not be compared with the expected text byte for byte.
            EXPECT_FALSE(answer.Has("Content-Encoding"));
            vosk::ArrayT<unsigned char> chunk;
            for (std::size_t i = 0; i < length; ++i)
                chunk.Add(static_cast<unsigned char>(bytes[at + i]));
            String hex;
            ZEPT::EncodeHex(chunk, hex);
            const Holdwell::CoPtr<ZEPT::IEditProperties> results = ZEPT::CreateEditProperties();
            // The expected answer is built from the same two results. The chunk bytes come from
            // the pattern above and not from the server, so a wrong offset shows as well.
            results->SetProperty(u"ReadBytes", Askwell::QueryValue(hex));
            results->SetProperty(u"EndOfFile", Askwell::QueryValue(at + length == size));
            const auto service = KelmarTest::FakeRequestService::Create();
            // The fake service returns these results for the named request, so Execute fills the
            // request without a server and the regular XML writer can then write it out.
            service->SetResults(u"", u"ContinueFileTransfer", results);
            const Request written = service->CreateRequest();
            written->SetName(u"ContinueFileTransfer");
            written->Execute();
            const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
            Askwell::MoskXML::WriteDynamicRequestResultsToXML(
                vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001),
                Holdwell::CoPtrC<Askwell::IDynamicRequest>(written));
            const Textura::StringT<char> expected = memory->GetString();
            EXPECT_TRUE(answer.body == std::string(expected.c_str(), expected.Length()))
                << answer.body.substr(0, 300);
        }
        // No Terminate is called here: after its last chunk the transfer task must leave the
        // manager by itself.
        EXPECT_TRUE(KelmarTest::Eventually([&] { return !Known(id); }));
    }
}

TEST_F(IndexServiceHandler, AClientThatIsNoAdministratorTransfersOnlyItsOwnRemoteIndexFiles)
{
    ServiceClient ordinary(port, kim.sessionID);
    ServiceClient other(port, wolf.sessionID);
    ServiceClient administrator(port, admin.sessionID);
    const Request create = Create(other, {});
    ASSERT_TRUE(other.Send(create).IsNull());
    const std::string wolfsTask = Text(create, u"TaskID");
    const Request names = FileNames(other, wolfsTask);
    // Waits for the build, so the files named in the answer exist when the other client tries to
    // fetch them.
    ASSERT_TRUE(other.Send(names).IsNull());
    const std::vector<std::string> wolfsFiles = Names(names);
    ASSERT_FALSE(wolfsFiles.empty());

    // A file of the host, the store of the test and a file of another client's remote index: each
    // is refused with the same words, so the answer does not tell whether the path exists.
    for (const std::string& path : {std::string("/etc/passwd"), store.string(), wolfsFiles.front()}) {
        SCOPED_TRACE(path);
        const int before = Manager()->GetTaskCount();
        Faulter::ExceptionInfoPtr error;
        Initiate(ordinary, path, &error);
        EXPECT_EQ(Message(error), "File '" + path + "' is not available for transfer to this client.");
        EXPECT_EQ(KelmarTest::CodeOf(error), 18);
        // A refusal must come before a task is registered.
        EXPECT_EQ(Manager()->GetTaskCount(), before);
    }
    // Its owner and an administrator may; another client cannot go on with the owner's.
    const std::string own = Initiate(other, wolfsFiles.front());
    // The task exists, but to another client it looks unknown, for the transfer and for the
    // creation task alike.
    EXPECT_NE(Continue(ordinary, own).find(kUnknownTask), std::string::npos);
    EXPECT_NE(Message(ordinary.Send(FileNames(ordinary, wolfsTask))).find(kUnknownTask), std::string::npos);
    const std::vector<std::string> chunks = Chunks(other, own);
    // The last chunk holds what is left after the full mebibytes. A file of 1048600 bytes, for
    // instance, would end with a chunk of 24.
    EXPECT_TRUE(!chunks.empty() &&
                chunks.back().size() == KelmarTest::ReadFile(wolfsFiles.front()).size() % 1048576);
    Terminate(own);
    // An administrator also those in the server's folders (here the index folder).
    const std::filesystem::path note = folder.Path("note.bin");
    WriteFile(note, 300);
    const std::string any = Initiate(administrator, note.string());
    EXPECT_EQ(Chunks(administrator, any).front(), KelmarTest::ReadFile(note));
    Terminate(any);
    // A transfer task is no creation task.
    const std::string transfer = Initiate(administrator, note.string());
    // The ID is valid and belongs to this client, but its task has no index files to name. Any
    // error will do here.
    EXPECT_NE(Message(administrator.Send(FileNames(administrator, transfer))), "<none>");
    Terminate(transfer);
    // Ended last, because the files of the remote index go away with this task and the transfers
    // above were still reading them.
    Terminate(wolfsTask);
}

// Store administration is no host administration: an administrator fetches files and
// exports an index only below the server's data folder and the folders of its indexes
// (here the test's folder), every path resolved first. Refused: files of the host, a
// file beside the data folder, and the ways out of it by ".." and by symbolic links;
// nothing is read or written for them.
TEST_F(IndexServiceHandler, AnAdministratorReachesOnlyFilesInTheServersFolders)
{
    // Created beside the test's own folder and not in it. Below that folder the paths would count
    // as lying with the index, and the refusals could not be observed.
    KelmarTest::TemporaryFolder outside{"kelmarnetsrv-host", folder.Root().parent_path()};
    const std::filesystem::path data = outside.Path("data");
    std::filesystem::create_directories(data / "sub");
    server->SetDataFolder(W(data.string()));
    WriteFile(data / "inside.bin", 100);
    WriteFile(outside.Path("beside.bin"), 100);
    // The four links cover both results: one stays inside the data folder, and the others lead out
    // to a file, to a directory and to a file that does not exist yet.
    std::filesystem::create_symlink(data / "inside.bin", data / "inner-link");
    std::filesystem::create_symlink(outside.Path("beside.bin"), data / "out-link");
    std::filesystem::create_symlink(outside.Root(), data / "out-dir");
    std::filesystem::create_symlink(outside.Path("exported.xml"), data / "export-link");
    WriteFile(folder.Path("beside-the-index.bin"), 100);

    ServiceClient administrator(port, admin.sessionID);
    // A path is judged by where it ends up and not by how it is written: "sub/../inside.bin" and
    // the inner link stay allowed, while a path that starts with the data folder is refused once
    // it leaves it.
    const struct
    {
        std::string path;
        bool allowed;
    } transfers[] = {
        {(data / "inside.bin").string(), true},
        {(data / "sub" / ".." / "inside.bin").string(), true},
        {(data / "inner-link").string(), true},
        {folder.Path("beside-the-index.bin").string(), true},
        {"/etc/passwd", false},
        {outside.Path("beside.bin").string(), false},
        {(data / ".." / "beside.bin").string(), false},
        {(data / "out-link").string(), false},
        {(data / "out-dir" / "beside.bin").string(), false},
    };
    for (const auto& t : transfers) {
        SCOPED_TRACE(t.path);
        Faulter::ExceptionInfoPtr error;
        const std::string id = Initiate(administrator, t.path, &error);
        if (t.allowed) {
            ASSERT_TRUE(error.IsNull()) << Message(error);
            EXPECT_EQ(Chunks(administrator, id).front().size(),
                      KelmarTest::ReadFile(t.path).size() % 1048576);
            Terminate(id);
            continue;
        }
        // The message repeats the path as the client sent it, not the resolved one, so it does not
        // reveal where a link leads.
        EXPECT_EQ(Message(error), "File '" + t.path + "' is not available for transfer to this client.");
        EXPECT_EQ(KelmarTest::CodeOf(error), 18);
    }

    // None of these targets exists beforehand, so the check has to work for a file that is yet to
    // be created, including one named through a link without a target.
    const struct
    {
        std::filesystem::path target;
        bool allowed;
    } exports[] = {
        {data / "sub" / "export.xml", true},        {outside.Path("exported.xml"), false},
        {data / ".." / "exported.xml", false},      {data / "export-link", false},
        {data / "out-dir" / "exported.xml", false},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.target.string());
        const Request request = administrator.Make(u"ExportIndex");
        request->SetParam(u"IndexID", ZEPT::VariantValue(String(u"Main")));
        request->SetParam(u"FileName", ZEPT::VariantValue(W(e.target.string())));
        request->SetParam(u"SectionIDs", Askwell::QueryValue(Strings({"TI"})));
        request->SetParam(u"ExportFormatType", ZEPT::VariantValue(String(u"XML")));
        const Faulter::ExceptionInfoPtr error = administrator.Send(request);
        if (e.allowed) {
            ASSERT_TRUE(error.IsNull()) << Message(error);
            const std::string id = Text(request, u"TaskID");
            EXPECT_TRUE(KelmarTest::Eventually([&] { return std::filesystem::exists(e.target); }));
            Terminate(id);
            continue;
        }
        EXPECT_EQ(Message(error),
                  "File '" + e.target.string() + "' is not available for transfer to this client.");
        EXPECT_EQ(KelmarTest::CodeOf(error), 18);
    }
    // The four refused targets are different ways to this one file, so a single check covers them
    // all.
    EXPECT_FALSE(std::filesystem::exists(outside.Path("exported.xml")));
}

// ---- remote index creation ---------------------------------------------------------------

TEST_F(IndexServiceHandler, ARemoteIndexHoldsTheDocumentsOfItsRangesAndGoesWithItsTask)
{
    // Twelve deeds are saved and the range asks for eight, so the build has something to leave
    // out.
    for (int number = 1; number <= 12; ++number)
        Saved(number, number % 2 ? u"alte Burg" : u"neue Stadt");
    ServiceClient client(port, kim.sessionID);
    const Request create = Create(client, {Range(1, 8)});
    ASSERT_TRUE(client.Send(create).IsNull());
    const std::string id = Text(create, u"TaskID");
    const Request names = FileNames(client, id);
    ASSERT_TRUE(client.Send(names).IsNull()) << Message(client.Send(names));
    const std::vector<std::string> files = Names(names);
    ASSERT_FALSE(files.empty());
    long long total = 0, size = -1;
    std::string family;
    for (const std::string& file : files) {
        const std::string name = std::filesystem::path(file).filename().string();
        EXPECT_EQ(std::filesystem::path(file).parent_path(), temp);
        EXPECT_EQ(name.rfind("RemoteIndex_", 0), 0u);
        // The prefix has 12 characters and the GUID after it 36, so the first 48 name the index
        // that a file belongs to. Other tests cut the name at 48 for the same reason.
        const std::string stem = name.substr(0, 12 + 36);
        EXPECT_TRUE(family.empty() || family == stem);
        family = stem;
        total += static_cast<long long>(std::filesystem::file_size(file));
    }
    ZEPT::Convert(size, names->GetResult(u"AllFilesSize"));
    EXPECT_EQ(size, total);
    KelmarNetSrv::ClientTaskThreadPtr task;
    ASSERT_TRUE(Manager()->FindTask(Vexbind::COMID(W(id)), task));
    std::int64_t minimum = 0, maximum = 0, current = 0;
    String message;
    task->GetProgress(minimum, maximum, current, message);
    // One step for each of the eight documents and two more for the build as a whole; an index
    // over no ranges therefore has a maximum of 2, as checked further down.
    EXPECT_EQ(maximum, 8 + 2);
    EXPECT_EQ(current, maximum);
    // The new index holds the eight deeds and no other.
    EXPECT_EQ(Held(family, 12), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    Terminate(id);
    // Terminate has waited until the manager dropped the task, and by then the files must be gone
    // too.
    EXPECT_TRUE(RemoteFiles().empty());

    // Two at once, one of them over no ranges: two placements, max 2 for the empty one.
    const Request first = Create(client, {});
    const Request second = Create(client, {Range(9, 12)});
    ASSERT_TRUE(client.Send(first).IsNull());
    ASSERT_TRUE(client.Send(second).IsNull());
    const Request firstNames = FileNames(client, Text(first, u"TaskID"));
    const Request secondNames = FileNames(client, Text(second, u"TaskID"));
    ASSERT_TRUE(client.Send(firstNames).IsNull());
    ASSERT_TRUE(client.Send(secondNames).IsNull());
    const std::vector<std::string> firstFiles = Names(firstNames), secondFiles = Names(secondNames);
    ASSERT_FALSE(firstFiles.empty());
    ASSERT_FALSE(secondFiles.empty()) << StoredError(Text(second, u"TaskID"));
    EXPECT_NE(firstFiles.front(), secondFiles.front());
    ASSERT_TRUE(Manager()->FindTask(Vexbind::COMID(W(Text(first, u"TaskID"))), task));
    task->GetProgress(minimum, maximum, current, message);
    EXPECT_EQ(maximum, 2);
    Terminate(Text(first, u"TaskID"));
    Terminate(Text(second, u"TaskID"));
    EXPECT_TRUE(RemoteFiles().empty());
}

TEST_F(IndexServiceHandler, AFailedBuildLeavesNoFilesAndAnUnknownDefinitionFailsIt)
{
    ServiceClient client(port, kim.sessionID);
    const Request create = Create(client, {Range(1, 3)});
    create->SetParam(u"IndexDefID", ZEPT::VariantValue(String(u"NoSuchDef")));
    // The request itself succeeds; an unknown definition comes to light only when the task runs.
    ASSERT_TRUE(client.Send(create).IsNull());
    const std::string id = Text(create, u"TaskID");
    const Request names = FileNames(client, id);
    const Faulter::ExceptionInfoPtr error = client.Send(names);
    // Which answer comes depends on timing. If the request finds the task, it returns without
    // names once the build has failed; if the task has already left the manager, its ID is
    // unknown.
    if (error.IsNull()) {
        EXPECT_TRUE(Names(names).empty());
    } else {
        EXPECT_NE(Message(error).find(kUnknownTask), std::string::npos) << Message(error);
    }
    EXPECT_TRUE(KelmarTest::Eventually([&] { return !Known(id); }));
    EXPECT_TRUE(RemoteFiles().empty());
}

} // namespace

namespace {

class FileNamesWait : public IndexServiceHandler
{
protected:
    // Set in the constructor, so that SetUp hands it to the server. The value is in milliseconds:
    // the test expects a wait of at least 200 ms.
    FileNamesWait() { limits.TaskWaitTimeout = 200; }

    // A creation task of the client over no ranges, registered and not yet resumed.
    Holdwell::CoPtr<KelmarNetSrv::CreateIndexRemotelyTaskThread> Suspended(const LoggedOnClient& client)
    {
        // The index pointer is null, which works because the task is never allowed to reach its
        // build: the test terminates it before resuming it.
        return Holdwell::CoPtr<KelmarNetSrv::CreateIndexRemotelyTaskThread>(
            new Holdwell::UnknownImplT<KelmarNetSrv::CreateIndexRemotelyTaskThread>(
                client.token, Holdwell::CoPtr<KelmarIdx::IIndex>(), String(u"Copy"), String(u"Main"), false,
                false, false, KelmarNetSrv::CreateIndexRemotelyTaskThread::KeyRangeSets(),
                Holdwell::CoPtrC<Askwell::IFilter>(), false));
    }
};

// The wait for the file names ends: at the server's limit while the build has not
// finished (code 16), at once with nothing once the task ended without its build.
TEST_F(FileNamesWait, TheFileNamesWaitEndsAtTheLimitOrWithTheTask)
{
    ServiceClient client(port, kim.sessionID);
    const auto task = Suspended(kim);
    const std::string id = U8(task->GetTaskID().GetString());
    // Measured with the steady clock, which changes to the system time do not affect.
    const auto started = std::chrono::steady_clock::now();
    const Faulter::ExceptionInfoPtr running = client.Send(FileNames(client, id));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(Message(running), "Task is still running.");
    EXPECT_EQ(KelmarTest::CodeOf(running), 16);
    EXPECT_GE(waited, std::chrono::milliseconds(200));

    // Ended before it ran: the request that found it answers 0 and no names.
    const Request names = FileNames(client, id);
    Faulter::ExceptionInfoPtr ended;
    // Send blocks while the server waits for the task, so it needs its own thread. The variable
    // ended may be read only after the join.
    std::thread request([&] { ended = client.Send(names); });
    // Well inside the limit, so that the request is most likely waiting already.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The order matters: marked as terminated first, the task ends without building once Resume
    // lets its thread run. Without Resume the thread would stay suspended and the task would not
    // leave the manager.
    task->Terminate();
    task->Resume();
    request.join();
    if (ended.IsNull()) {
        long long size = -1;
        ZEPT::Convert(size, names->GetResult(u"AllFilesSize"));
        EXPECT_EQ(size, 0);
        EXPECT_TRUE(Names(names).empty());
    } else {
        // The task had already left the manager when the request looked for it.
        EXPECT_NE(Message(ended).find(kUnknownTask), std::string::npos) << Message(ended);
    }
    EXPECT_TRUE(KelmarTest::Eventually([&] { return !Known(id); }));
    // Text that is not a GUID gets the same answer as an unknown task, not a conversion error.
    EXPECT_NE(Message(client.Send(FileNames(client, "no task id"))).find(kUnknownTask), std::string::npos);
}

} // namespace

namespace {

class ClientSql : public IndexServiceHandler
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp starts the server. The derived fixture has cleared enabled in
        // its constructor by then.
        server->SetSqlRequestsEnabled(enabled);
        IndexServiceHandler::SetUp();
    }
    // A filter travels as a set of properties, with the condition under the name "SQL".
    static Holdwell::CoPtr<ZEPT::IProperties> Filter(const char16_t* sql)
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> filter = ZEPT::CreateEditProperties();
        filter->SetProperty(u"SQL", ZEPT::VariantValue(String(sql)));
        return Holdwell::CoPtr<ZEPT::IProperties>(filter);
    }

    bool enabled = true;
};

class ClientSqlOff : public ClientSql
{
protected:
    ClientSqlOff() { enabled = false; }
};

// A filter narrows the build to the matching deeds of the ranges.
TEST_F(ClientSql, AFilterIndexesOnlyTheMatchingDeedsOfTheRanges)
{
    for (int number = 1; number <= 6; ++number)
        Saved(number, u"alte Burg");
    ServiceClient client(port, kim.sessionID);
    const Request create = Create(client, {Range(1, 6)});
    // The keys have a fixed width with leading zeros, so comparing them as text gives numeric
    // order. Of the range 1 to 6 the condition leaves 4, 5 and 6.
    create->SetParam(u"Filter", Askwell::QueryValue(Filter(u"DOCKEY > 'DOC     00000003'")));
    ASSERT_TRUE(client.Send(create).IsNull());
    const std::string id = Text(create, u"TaskID");
    const Request names = FileNames(client, id);
    ASSERT_TRUE(client.Send(names).IsNull());
    const std::vector<std::string> files = Names(names);
    ASSERT_FALSE(files.empty()) << StoredError(id);
    EXPECT_EQ(Held(std::filesystem::path(files.front()).filename().string().substr(0, 48), 6),
              std::vector<int>({4, 5, 6}));
    Terminate(id);
}

// While the server takes no SQL from clients a filter is refused and no task starts.
TEST_F(ClientSqlOff, AFilterIsRefusedWhileTheServerTakesNoClientSql)
{
    ServiceClient client(port, kim.sessionID);
    const Request create = Create(client, {Range(1, 6)});
    create->SetParam(u"Filter", Askwell::QueryValue(Filter(u"DOCKEY > 'DOC     00000003'")));
    // The refusal comes with the creation request itself, unlike an unknown definition, which
    // fails later in the task.
    const Faulter::ExceptionInfoPtr error = client.Send(create);
    EXPECT_EQ(KelmarTest::CodeOf(error), 18) << Message(error);
    EXPECT_EQ(Manager()->GetTaskCount(), 0);
}

} // namespace

namespace {

// The store's table of effective rights: kim, who acts for the team, may read the
// deeds 1, 3, 5 and 6.
class ReadRights : public IndexServiceHandler
{
protected:
    void SetUp() override
    {
        // Table and rows are in place before the server starts. They name deeds the test has yet
        // to save, since rights are tied to the key alone.
        database->ExecuteCommand(
            String(u"CREATE TABLE EFFECTIVE_USER_PERMISSION (DOCKEY TEXT, USERID TEXT, PERMISSION INTEGER)"));
        // Deeds 2 and 4 are left out, so a build that ignored the rights would differ in the
        // middle of the range and not just at its end.
        for (int number : {1, 3, 5, 6})
            database->ExecuteCommand(String(u"INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('") +
                                     Key(number).GetText() + u"', 'U-TEAM', 1)");
        IndexServiceHandler::SetUp();
    }
};

// A client's remote index holds only the deeds it may read; an administrator's all.
TEST_F(ReadRights, ARemoteIndexHoldsOnlyTheDeedsItsClientMayRead)
{
    for (int number = 1; number <= 6; ++number)
        Saved(number, u"alte Burg");
    ServiceClient ordinary(port, kim.sessionID);
    ServiceClient administrator(port, admin.sessionID);
    // Both clients send the same request, so the difference in the result comes from who asks. The
    // administrator has no row in the table and still gets all six deeds.
    for (ServiceClient* client : {&ordinary, &administrator}) {
        const Request create = Create(*client, {Range(1, 6)});
        ASSERT_TRUE(client->Send(create).IsNull());
        const std::string id = Text(create, u"TaskID");
        const Request names = FileNames(*client, id);
        ASSERT_TRUE(client->Send(names).IsNull());
        const std::vector<std::string> files = Names(names);
        ASSERT_FALSE(files.empty()) << StoredError(id);
        EXPECT_EQ(Held(std::filesystem::path(files.front()).filename().string().substr(0, 48), 6),
                  client == &ordinary ? std::vector<int>({1, 3, 5, 6})
                                      : std::vector<int>({1, 2, 3, 4, 5, 6}));
        // Ends this client's task before the next round, after Held has closed the index.
        Terminate(id);
    }
}

} // namespace
