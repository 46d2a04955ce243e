// The selection requests over real HTTP on loopback, against a started server on an
// SQLite store with two logged-on clients ("kim", and "admin" an administrator): the
// proxy selection and the anchor, and the two-phase selection with the task's status,
// its termination and the chunked download of its result file.
#include "kelmarnetsrv_documenttesting.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_response_getselectdocumentsfile.h>

#include <Holdwell_RefObject.h>
#include <Squeezel_Mime64Coder.h>
#include <kelmar/testing/Eventually.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

namespace Download = KelmarNetSrv::Responses::GetSelectDocumentsFile;

// This is 2,052,096 bytes, the size of a full chunk once decoded. It divides by three, so the
// base64 form of a full chunk, 2,736,128 characters without line ends, needs no padding, while a
// shorter last chunk may need some.
constexpr int kChunkBytes = 1002 * 2048;

// The criterion and the filter go into the XML unescaped, so a caller has to pass text that is
// already valid there. Without a filter the select query has no child element and covers all
// documents of type DOC, in the order of DOCKEY, which the tests rely on when they walk the result
// from deed 1 upwards.
std::string Query(bool considerClients, const std::string& criterion = "dacIgnoreLockState",
                  const std::string& filter = std::string())
{
    return "<Query DocAdditionCriterion=\"" + criterion + "\" ConsiderDocumentClients=\"" +
           (considerClients ? "true" : "false") +
           "\"><DocumentSelectQuery DocumentDefID=\"DOC\" OrderBy=\"DOCKEY\">" + filter +
           "</DocumentSelectQuery></Query>";
}

// Nothing has that title.
const std::string kNoMatch =
    "<Filter SQL=\"DOCKEY=?\"><Param Name=\"T\" Type=\"String\" Value=\"none\"/></Filter>";

// The value of the attribute's first occurrence at or after `from`; "<none>" without.
std::string Attribute(const std::string& text, const std::string& name, std::size_t from = 0)
{
    // The leading space makes the name match as a whole: "ID" is not found inside "DocumentDefID",
    // whose "ID" follows a letter. The search is not bound to one element, so an attribute missing
    // from the element at `from` is taken from a later one.
    const std::string start = " " + name + "=\"";
    const std::size_t at = text.find(start, from);
    // A missing attribute has to stay apart from an empty value, because an empty Value is how the
    // server marks the end of a download.
    if (at == std::string::npos)
        return "<none>";
    // In the text Task ID="7" the pattern is found at 4 and is 5 characters long, so the value
    // begins at 9, the closing quote is at 10 and one character is returned. Entities are not
    // decoded, so an ampersand comes back in its escaped form.
    const std::size_t begin = at + start.size();
    return text.substr(begin, text.find('"', begin) - begin);
}

// Takes one chunk as the Value attribute carries it, with its transfer-encoding header, and
// returns the raw bytes. A failed decoding is recorded with the first 40 characters of the chunk
// and does not stop the test, so the callers still compare what came out. The length is passed on,
// which keeps zero bytes in the content.
std::string Decode(const std::string& chunk)
{
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    vosk::ArrayT<unsigned char> bytes;
    EXPECT_EQ(coder.Decode(chunk.data(), static_cast<int>(chunk.size()), bytes), 1) << chunk.substr(0, 40);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()),
                       static_cast<std::size_t>(bytes.Count()));
}

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file,
// so a comparison with known content also covers the existence of the file.
std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// GoogleTest makes a new fixture for each test, so each one gets a server started in the
// constructor and shares no tasks or results with the others. The helpers take the client as an
// argument, because the tests turn on which client asks for a task or a file.
class SelectionsTest : public ::testing::Test, public DocumentServer
{
protected:
    SelectionsTest() { Start(); }

    // Gives the key text as the server writes it into its answers, so that the tests can compare
    // it directly or put it into an expected element.
    static std::string Key(int number)
    {
        return U8(KelmarDef::DocKey(u"DOC", W(std::to_string(number))).GetText());
    }
    // Deeds 1..count, stored by the server's own logon.
    void StoreDeeds(int count, KelmarDoc::DocumentStatusEnum status = KelmarDoc::dsPublished)
    {
        for (int number = 1; number <= count; ++number)
            Store(number, u"Deed", status);
    }

    // The task id that "SelectDocumentsPhase1" answers.
    std::string Phase1(const LoggedOnClient& client, const std::string& query)
    {
        const Answer answer = Send(client, "SelectDocumentsPhase1", query);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return Attribute(answer.body, "ID");
    }
    // Hands back the whole answer unchecked, because the tests expect 200 for an ended or unknown
    // task and 500 for one that still runs.
    Answer Phase2(const LoggedOnClient& client, const std::string& id)
    {
        return Send(client, "SelectDocumentsPhase2", "<Task ID=\"" + id + "\"/>");
    }
    // "Min/Max/Current" of "TaskStatus".
    std::string Status(const LoggedOnClient& client, const std::string& id)
    {
        const Answer answer = Send(client, "TaskStatus", "<Task ID=\"" + id + "\"/>");
        return Attribute(answer.body, "Min") + "/" + Attribute(answer.body, "Max") + "/" +
               Attribute(answer.body, "Current");
    }
    // Asks the task manager inside the server process instead of sending a request. A task counts
    // as running for as long as the manager finds it, and the fetched pointer is dropped on
    // return, so the test does not hold on to the task.
    bool Running(const std::string& id)
    {
        KelmarNetSrv::ClientTaskThreadPtr task;
        return KelmarNetSrv::GetClientTaskManager(server.Get())->FindTask(Vexbind::COMID(W(id)), task);
    }
    void WaitEnded(const std::string& id)
    {
        // A fatal assertion in a helper leaves the helper alone, not the test that called it.
        // After a timeout the test therefore goes on, with the id in the failure text to tell
        // which task did not end.
        ASSERT_TRUE(KelmarTest::Eventually([&] { return !Running(id); })) << id;
    }
    // Each request moves the download of this id one chunk forward on the server, so calling it
    // just to look changes what the next call returns. Nothing is checked here, which lets the
    // tests for refused requests and the download threads judge the status themselves.
    Answer Chunk(const LoggedOnClient& client, const std::string& id)
    {
        return Send(client, "GetSelectDocumentsFile", "<Content Value=\"" + id + "\"/>");
    }
    std::string ChunkValue(const LoggedOnClient& client, const std::string& id)
    {
        const Answer answer = Chunk(client, id);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return Attribute(answer.body, "Value");
    }
    // The whole file, chunk by chunk, to the empty one; the number of chunks in `chunks`.
    std::string DownloadAll(const LoggedOnClient& client, const std::string& id, int* chunks = nullptr)
    {
        // The loop ends on the empty Value that follows the last chunk, and that request is also
        // the one that deletes the result file. A caller that wants the file to stay must not use
        // this helper.
        std::string file;
        int count = 0;
        for (;;) {
            const std::string chunk = ChunkValue(client, id);
            if (chunk.empty() || chunk == "<none>")
                break;
            // Searching backwards from position 0 can match at the very start alone, so this is a
            // test for the prefix.
            EXPECT_EQ(chunk.rfind("Content-transfer-encoding: base64", 0), 0u);
            file += Decode(chunk);
            // Stops a download that does not come to an end: the loop is left after the 101st
            // chunk, which has been appended by then.
            if (++count > 100)
                break;
        }
        if (chunks)
            *chunks = count;
        return file;
    }
    // Uses the server's own naming, so the tests look at the same path the task writes to and do
    // not need to know the temporary folder.
    std::string FileOf(const std::string& id) const
    {
        return U8(server->GetTempFileNameFromID(Vexbind::COMID(W(id))));
    }
    bool Exists(const std::string& id) const { return std::filesystem::exists(FileOf(id)); }
    // A result of the client with the given content, as a finished task leaves it.
    std::string Result(const LoggedOnClient& client, const std::string& content)
    {
        // Skips the selection and its task, which lets a test choose the exact bytes and size of a
        // result. The stream is a temporary and is closed at the end of its statement, so the
        // content is on disk in full before the token learns of the file.
        const Vexbind::COMID id = Vexbind::COMID::Generate();
        std::ofstream(U8(server->GetTempFileNameFromID(id)), std::ios::binary) << content;
        client.token->RegisterSelectionResult(id, server->GetTempFileNameFromID(id));
        return U8(id.GetString());
    }
};

// Runs the whole sequence a client goes through: phase one for the id, polling of the status, the
// download to the empty chunk, and phase two as the confirmation.
TEST_F(SelectionsTest, TwoPhasesSelectPollAndDownloadTheDocuments)
{
    StoreDeeds(25);
    const std::string id = Phase1(admin, Query(false));
    // The id is sent in capitals and without braces, and in this form it goes back into the later
    // requests.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")))
        << id;
    // The last value seen is kept to show that the progress does not run backwards between two
    // polls. Equal values are allowed, since polling may be faster than the task.
    long long last = 0;
    for (;;) {
        const std::string status = Status(admin, id);
        if (status.find("/-1") != std::string::npos)
            break;
        // The total is counted when the task has begun.
        if (status == "0/0/0")
            continue;
        // For "0/25/7" the last slash is at 4, so the part before it is "0/25" and the current
        // value is 7.
        const std::size_t slash = status.rfind('/');
        EXPECT_EQ(status.substr(0, slash), "0/25");
        const long long current = std::stoll(status.substr(slash + 1));
        EXPECT_GE(current, last);
        EXPECT_LE(current, 25);
        last = current;
    }
    // The status can show the end before the manager has let go of the task. Without this wait the
    // download could still be answered with "Task is still running."
    WaitEnded(id);
    const std::string file = DownloadAll(admin, id);
    EXPECT_EQ(file.rfind("<SelectDocuments>", 0), 0u) << file.substr(0, 200);
    // The closing root tag has 18 characters: two to open it, fifteen for the name and one to
    // close it.
    EXPECT_EQ(file.substr(file.size() - 18), "</SelectDocuments>");
    EXPECT_EQ(file.find("<?xml"), std::string::npos);
    // A line end followed by a space would be indentation, so this shows that the elements are
    // written without it.
    EXPECT_EQ(file.find("\n "), std::string::npos);
    EXPECT_EQ(Count(file, "<AddDocument "), 25);
    EXPECT_EQ(Count(file, "</AddDocument>"), 25);
    EXPECT_EQ(Count(file, "SkipDocument"), 0);
    std::size_t at = 0;
    for (int number = 1; number <= 25; ++number) {
        // `at` is the start of the current element and the base of the attribute searches below.
        // If a DocKey were missing, the search would run on to the next element and find the wrong
        // key.
        at = file.find("<AddDocument ", at);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(Attribute(file, "DocKey", at), Key(number));
        EXPECT_EQ(Attribute(file, "DocumentStatus", at), "dsPublished");
        EXPECT_EQ(Attribute(file, "DocumentHasClients", at), "false");
        // The search runs to the end of the file, so this holds for the current document and the
        // ones after it.
        EXPECT_EQ(Attribute(file, "WarningMessage", at).rfind("<none>", 0), 0u);
        const std::size_t end = file.find("</AddDocument>", at);
        const std::string inside = file.substr(at, end - at);
        EXPECT_NE(inside.find("Deed"), std::string::npos) << inside;
        // One step past the start of this element is enough for the next search to find the
        // following one instead of the same one again.
        ++at;
    }
    // The file went with the empty chunk that ended DownloadAll. Asking once more still gives
    // success and an empty value, not an error.
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(ChunkValue(admin, id), "");
    const Answer confirmed = Phase2(admin, id);
    EXPECT_EQ(confirmed.status, 200);
    EXPECT_NE(confirmed.body.find("<Response"), std::string::npos);
    EXPECT_EQ(confirmed.body.find("<Response", confirmed.body.find("<Response") + 1), std::string::npos);
    // After the first closing bracket the next opening one must belong to the end tag, so the
    // response has no child elements. An XML declaration in front would fail this too, while a
    // response written as a single empty element passes, as both searches then find nothing.
    const std::size_t open = confirmed.body.find('>');
    EXPECT_EQ(confirmed.body.find('<', open), confirmed.body.find("</Response>")) << confirmed.body;
}

// A result of more than a megabyte, which the task writes out in pieces: every deed
// arrives whole, once, in the order of the keys.
TEST_F(SelectionsTest, AResultOfMegabytesArrivesWhole)
{
    // To pass the mebibyte checked below, 2,500 deeds need about 420 bytes each in the result. The
    // ampersand in the title makes each deed go through the escaping as well.
    constexpr int kDeeds = 2500;
    const auto title = [](int number) { return "Deed " + std::to_string(number) + ": meadow & wood"; };
    for (int number = 1; number <= kDeeds; ++number)
        Store(number, W(title(number)).c_str(), KelmarDoc::dsPublished);
    const std::string id = Phase1(admin, Query(false));
    WaitEnded(id);
    const std::string file = DownloadAll(admin, id);
    EXPECT_GT(file.size(), std::size_t{1} << 20);
    EXPECT_EQ(file.rfind("<SelectDocuments>", 0), 0u);
    EXPECT_EQ(file.substr(file.size() - 18), "</SelectDocuments>");
    EXPECT_EQ(Count(file, "<AddDocument "), kDeeds);
    EXPECT_EQ(Count(file, "</AddDocument>"), kDeeds);
    std::size_t at = 0;
    // The fatal assertions end the test at the first wrong deed, so a single shift in the file
    // does not report some thousands of failures.
    for (int number = 1; number <= kDeeds; ++number) {
        at = file.find("<AddDocument ", at);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(Attribute(file, "DocKey", at), Key(number));
        // Attribute returns the raw text of the file, so the expected title has to be escaped by
        // hand before the comparison.
        std::string escaped = title(number);
        escaped.replace(escaped.find('&'), 1, "&amp;");
        const std::size_t end = file.find("</AddDocument>", at);
        ASSERT_EQ(Attribute(file, "Value", file.find("Type=\"TITLE\"", at)), escaped) << number;
        at = end;
    }
}

TEST_F(SelectionsTest, ASelectionOfNothingIsAnEmptyRootElement)
{
    StoreDeeds(2);
    const std::string id = Phase1(admin, Query(false, "dacIgnoreLockState", kNoMatch));
    WaitEnded(id);
    // The task has left the manager by now, and its status still answers -1. The two requests may
    // be combined here because the status of an ended task no longer changes.
    EXPECT_EQ(Status(admin, id).substr(Status(admin, id).rfind('/')), "/-1");
    EXPECT_TRUE(Exists(id));
    EXPECT_EQ(Decode(ChunkValue(admin, id)), "<SelectDocuments/>");
    // Receiving the last data does not remove the file. It goes when the client asks again and
    // gets the empty chunk, which is why the check is made on both sides of that request.
    EXPECT_TRUE(Exists(id));
    EXPECT_EQ(ChunkValue(admin, id), "");
    EXPECT_FALSE(Exists(id));
}

// One chunk carries 1,002 blocks of 2,048 bytes at most.
TEST_F(SelectionsTest, ChunksOfAtMostOneThousandAndTwoBlocks)
{
    // The sizes lie around the limit. Content of exactly one chunk must give one chunk and then
    // the empty one; one byte more gives a second chunk of a single byte; 4,104,197 bytes give two
    // full chunks and one of 5.
    const struct
    {
        int size;
        std::vector<int> chunks; // decoded sizes, the empty one left out
    } cases[] = {
        {1, {1}},
        {kChunkBytes, {kChunkBytes}},
        {kChunkBytes + 1, {kChunkBytes, 1}},
        {2 * kChunkBytes + 5, {kChunkBytes, kChunkBytes, 5}},
    };
    for (const auto& c : cases) {
        std::string content(static_cast<std::size_t>(c.size), '\0');
        // Seven times 2,048 is 56 times 256, so i * 7 alone would repeat in each block. Adding the
        // block number shifts each block by one: block 0 starts with 0 and block 1 with 1, so a
        // block that is swapped with its neighbour or sent twice shows up.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>((i * 7 + i / 2048) % 256);
        const std::string id = Result(admin, content);
        std::string file;
        for (const int size : c.chunks) {
            const std::string part = Decode(ChunkValue(admin, id));
            EXPECT_EQ(static_cast<int>(part.size()), size) << c.size;
            file += part;
        }
        EXPECT_EQ(ChunkValue(admin, id), "") << c.size;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both contents, which can be
        // megabytes long.
        EXPECT_TRUE(file == content) << c.size;
        EXPECT_FALSE(Exists(id)) << c.size;
    }
}

// Client B ("kim") registered document 2 for editing; "admin" selects.
TEST_F(SelectionsTest, DocumentsOthersEditAreSkippedOrFlagged)
{
    StoreDeeds(3);
    const KelmarDef::DocKey two(W(Key(2)));
    // Another client's edit leads to a skip if clients are considered and to the flag "true" if
    // they are not. The selecting client's own edit does not count against it, and in the last
    // case it also lets the document through although kim edits it too.
    const struct
    {
        bool kimEdits;
        bool adminEdits;
        bool consider;
        std::string second; // what the file holds for document 2
    } cases[] = {
        {true, false, true, "<SkipDocument DocKey=\"" + Key(2) + "\"/>"},
        {false, true, true, "false"},
        {true, false, false, "true"},
        {true, true, true, "false"},
    };
    for (const auto& c : cases) {
        // The server lives through all the cases, so the registrations of the round before have to
        // go first; otherwise the second case would still find kim's edit.
        kim.token->UnRegisterDocumentClient(two);
        admin.token->UnRegisterDocumentClient(two);
        if (c.kimEdits)
            kim.token->RegisterDocumentClient(two, KelmarDoc::dctEdit);
        if (c.adminEdits)
            admin.token->RegisterDocumentClient(two, KelmarDoc::dctEdit);
        const std::string id = Phase1(admin, Query(c.consider));
        WaitEnded(id);
        const std::string file = DownloadAll(admin, id);
        const std::size_t first = file.find("DocKey=\"" + Key(1));
        const std::size_t third = file.find("DocKey=\"" + Key(3));
        ASSERT_NE(first, std::string::npos) << file;
        ASSERT_NE(third, std::string::npos) << file;
        // An expected text that begins with a bracket is a whole skip element, and then two
        // documents remain. Otherwise it is the value of the flag on document 2, and all three are
        // there.
        if (c.second.front() == '<') {
            EXPECT_NE(file.find(c.second), std::string::npos) << file;
            EXPECT_EQ(Count(file, "<AddDocument "), 2);
        } else {
            const std::size_t at = file.find("<AddDocument DocKey=\"" + Key(2));
            ASSERT_NE(at, std::string::npos) << file;
            EXPECT_EQ(Attribute(file, "DocumentHasClients", at), c.second);
            EXPECT_EQ(Count(file, "<AddDocument "), 3);
        }
        EXPECT_EQ(Attribute(file, "DocumentHasClients", first), "false");
    }
}

TEST_F(SelectionsTest, IdsThatAreNoResultsOfTheClientAnswerNothing)
{
    // Never issued: success and no body.
    const Answer unknown = Phase2(admin, U8(Vexbind::COMID::Generate().GetString()));
    EXPECT_EQ(unknown.status, 200) << unknown.body;
    EXPECT_EQ(unknown.body.find("<Task"), std::string::npos);
    // A file at a name the download would make of the text stays untouched.
    const std::string victim = U8(server->GetTempFileNameFromID(Vexbind::COMID(u"..")));
    // The values range from paths through malformed ids to a well-formed id that was not issued.
    // The one with Z has the right shape but no hexadecimal digits; the one without dashes has the
    // right length of 36. All have to be answered with success and an empty value.
    for (const std::string& value : {std::string("..\\\\x"), std::string("../../etc/passwd"),
                                     std::string("ZZZZZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZZZZZZZZZ"),
                                     std::string("0123456789ABCDEF0123456789ABCDEF0123"), std::string(".."),
                                     U8(Vexbind::COMID::Generate().GetString())}) {
        // The file is written anew in each round, so a change made by one value cannot hide behind
        // another.
        std::ofstream(victim) << "kept";
        EXPECT_EQ(ChunkValue(admin, value), "") << value;
        EXPECT_EQ(ReadFile(victim), "kept") << value;
    }
    // No token knows this file, so no download or logoff would remove it.
    std::filesystem::remove(victim);
}

// A selection of 5,000 deeds runs long enough to be met while it writes.
TEST_F(SelectionsTest, ARunningSelectionIsNeitherConfirmedNorDownloadedAndStopsWhenTerminated)
{
    StoreDeeds(5000, KelmarDoc::dsUpdated);
    const std::string id = Phase1(admin, Query(false));
    // Waiting for either outcome ends the wait at once if the task finishes early. The next
    // assertion then tells that case apart from a task that is really being met at work.
    ASSERT_TRUE(KelmarTest::Eventually([&] { return Exists(id) || !Running(id); }));
    ASSERT_TRUE(Running(id)) << "the selection ended before it was met";
    // The file is the server user's alone while the task writes it.
    struct stat info
    {};
    // lstat does not follow a symbolic link, so the regular-file check holds for the entry at this
    // path itself. The mask 0777 leaves the permission bits, and 0600 lets the owner alone read
    // and write.
    ASSERT_EQ(::lstat(FileOf(id).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Both requests are sent, in this order, while the list is built, before the first answer is
    // checked. They need the task to be running still when the second one arrives.
    for (const Answer& answer : {Phase2(admin, id), Chunk(admin, id)}) {
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.Header("X-Exception-Code"), "16");
        EXPECT_EQ(answer.body, "Task is still running.");
    }
    // Another client learns nothing of the task: success, as for an unknown id.
    const Answer foreign = Phase2(kim, id);
    EXPECT_EQ(foreign.status, 200) << foreign.body;
    EXPECT_EQ(foreign.body, Phase2(kim, U8(Vexbind::COMID::Generate().GetString())).body);
    WaitEnded(id);
    // The early requests left the file whole.
    const std::string file = DownloadAll(admin, id);
    EXPECT_EQ(Count(file, "<AddDocument "), 5000);
    EXPECT_EQ(file.substr(file.size() - 18), "</SelectDocuments>");
    EXPECT_EQ(Phase2(admin, id).status, 200);

    // The second selection is stopped in the middle: once its file exists the task has begun to
    // write, so the termination has something to clean up. Afterwards the partial file is gone and
    // the id downloads as empty.
    const std::string stopped = Phase1(admin, Query(false));
    ASSERT_TRUE(KelmarTest::Eventually([&] { return Exists(stopped) || !Running(stopped); }));
    EXPECT_EQ(Send(admin, "TaskTerminate", "<Task ID=\"" + stopped + "\"/>").status, 200);
    WaitEnded(stopped);
    EXPECT_FALSE(Exists(stopped));
    const std::string status = Status(admin, stopped);
    EXPECT_EQ(status.substr(status.rfind('/')), "/-1") << status;
    EXPECT_EQ(ChunkValue(admin, stopped), "");
}

// A result belongs to the client that selected it.
TEST_F(SelectionsTest, AnotherClientsResultIsAnsweredAsUnknown)
{
    StoreDeeds(3);
    const std::string id = Phase1(admin, Query(false));
    WaitEnded(id);
    // For the owner an empty answer means the end of the download and the removal of the file. For
    // kim it must do neither, so the file is still there and admin gets all three documents.
    EXPECT_EQ(ChunkValue(kim, id), "");
    EXPECT_TRUE(Exists(id));
    EXPECT_EQ(Count(DownloadAll(admin, id), "<AddDocument "), 3);
    EXPECT_FALSE(Exists(id));
}

// The results a client never downloaded to their end go with its token.
TEST_F(SelectionsTest, ResultsGoWithTheClientThatLogsOff)
{
    StoreDeeds(2);
    LoggedOnClient other = LogOn(*server, u"U-ADMIN");
    const std::string finished = Phase1(other, Query(false));
    WaitEnded(finished);
    // With ten bytes beyond a full chunk, one request leaves this download open in the middle, so
    // the logoff meets both a result not yet asked for and one that is half read.
    const std::string begun = Result(other, std::string(kChunkBytes + 10, 'x'));
    EXPECT_NE(ChunkValue(other, begun), "");
    const std::string kept = Result(admin, "kept");
    EXPECT_EQ(Send(other, "Logoff", "").status, 200);
    // The test's own pointer would keep the token alive after the logoff. It has to be released
    // before the files are checked, because the token's end removes them.
    other.token = KelmarNetSrv::NetClientTokenPtr();
    EXPECT_FALSE(Exists(finished));
    EXPECT_FALSE(Exists(begun));
    EXPECT_TRUE(Exists(kept));
}

// A download reads one result at a time: naming another starts on that one, and the
// first is read from its beginning when it is named again.
TEST_F(SelectionsTest, ADownloadOfAnotherResultStartsOnThatOne)
{
    // The second chunk is "baa", so it differs from the start of the file. If the download of the
    // first result went on where it stopped, DownloadAll would return those three bytes and not
    // the whole content.
    std::string first(kChunkBytes + 3, 'a');
    first[kChunkBytes] = 'b';
    const std::string one = Result(admin, first);
    const std::string two = Result(admin, "second");
    EXPECT_EQ(Decode(ChunkValue(admin, one)), std::string(kChunkBytes, 'a'));
    EXPECT_EQ(Decode(ChunkValue(admin, two)), "second");
    EXPECT_EQ(ChunkValue(admin, two), "");
    EXPECT_FALSE(Exists(two));
    EXPECT_TRUE(Exists(one));
    EXPECT_TRUE(DownloadAll(admin, one) == first);
}

// Chunk k of the file is all byte k: every chunk comes out once, none torn.
TEST_F(SelectionsTest, ConcurrencySixteenDownloadsOfOneClientShareTheResult)
{
    // The threads ask for the same id with the same client and so share one read position. Six
    // chunks for sixteen threads mean that some get none and see the empty answer at once.
    constexpr int kChunks = 6;
    std::string content;
    for (int k = 0; k < kChunks; ++k)
        content += std::string(kChunkBytes, static_cast<char>('A' + k));
    const std::string id = Result(admin, content);
    std::mutex mutex;
    std::vector<std::string> parts;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            for (;;) {
                const Answer answer = Chunk(admin, id);
                const std::string chunk = Attribute(answer.body, "Value");
                // Once one thread has had the empty chunk the file is gone, and the others end on
                // the same empty answer.
                if (answer.status != 200 || chunk.empty() || chunk == "<none>")
                    return;
                const std::string part = Decode(chunk);
                // The lock covers the shared vector alone; sending and decoding stay outside it,
                // so the requests can overlap.
                const std::lock_guard<std::mutex> lock(mutex);
                parts.push_back(part);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The chunks arrive in any order, and sorting brings them back to A to F. The size has to be
    // right first, as the loop below indexes six parts.
    ASSERT_EQ(parts.size(), static_cast<std::size_t>(kChunks));
    std::sort(parts.begin(), parts.end());
    for (int k = 0; k < kChunks; ++k)
        EXPECT_TRUE(parts[static_cast<std::size_t>(k)] ==
                    std::string(kChunkBytes, static_cast<char>('A' + k)))
            << k;
    EXPECT_FALSE(Exists(id));
}

// ---- the proxies and the anchor ----

TEST_F(SelectionsTest, ProxiesOfDocumentsLockedByAnotherUserAreSkipped)
{
    StoreDeeds(3);
    for (int number = 1; number <= 3; ++number)
        Lock(Key(number));
    // Kim is given the right to read each deed, so the lock is what the skipping depends on, as
    // the second request shows by returning all three.
    for (int number = 1; number <= 3; ++number)
        Permit(Key(number), u"U-KIM", KelmarDef::Read);
    const Answer answer = Send(kim, "SelectDocumentProxies", Query(false, "dacConsiderLockState"));
    ASSERT_EQ(answer.status, 200) << answer.body;
    std::string expected = "<Proxies>";
    for (int number = 1; number <= 3; ++number)
        expected += "<SkippedProxy DocKey=\"" + Key(number) + "\"/>";
    expected += "</Proxies>";
    std::string body = answer.body;
    body.erase(std::remove_if(body.begin(), body.end(), [](char c) { return c == '\n' || c == '\r'; }),
               body.end());
    // Line ends and blanks between elements are taken out, so the comparison depends on the
    // elements and their order but not on the layout.
    EXPECT_NE(std::regex_replace(body, std::regex(">\\s+<"), "><").find(expected), std::string::npos) << body;
    // The plural in the request's and the root element's name is spelled with "ies", so it is not
    // counted by this search.
    EXPECT_EQ(Count(body, "DocumentProxy"), 0) << body;

    // The same under "dacIgnoreLockState": three proxies, none skipped.
    const Answer all = Send(kim, "SelectDocumentProxies", Query(false));
    EXPECT_EQ(Count(all.body, "SkippedProxy"), 0) << all.body;
    for (int number = 1; number <= 3; ++number)
        EXPECT_EQ(Count(all.body, "<Property Name=\"DOCKEY\" Value=\"" + Key(number) + "\"/>"), 1) << number;
}

TEST_F(SelectionsTest, EmptyProxiesAndTheAnchor)
{
    StoreDeeds(2);
    // The answer's content, line ends dropped.
    const auto proxies = [](const Answer& answer) {
        std::string body = answer.body;
        body.erase(std::remove_if(body.begin(), body.end(), [](char c) { return c == '\n' || c == '\r'; }),
                   body.end());
        const std::size_t at = body.find("<Proxies");
        const std::size_t end = body.find("</Response>");
        return at == std::string::npos ? body : body.substr(at, end - at);
    };
    EXPECT_EQ(proxies(Send(admin, "SelectDocumentProxies", Query(false, "dacIgnoreLockState", kNoMatch))),
              "<Proxies/>");
    // A range query whose anchor type is "Undefined" points at no document, and the translation
    // answers it with success and an empty list.
    const std::string nowhere =
        "<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\">"
        "<DocumentRangeQuery DocumentDefID=\"DOC\" Count=\"1\" OrderBy=\"DOCKEY\" "
        "PrimaryKeyColumn=\"DOCKEY\">"
        "<Anchor Type=\"Undefined\"/></DocumentRangeQuery></Query>";
    const Answer translated = Send(admin, "TranslateDocumentAnchor", nowhere);
    EXPECT_EQ(translated.status, 200) << translated.body;
    EXPECT_EQ(proxies(translated), "<Proxies/>");
    // The request needs a range query. A select query is well-formed too, but is refused with the
    // text of the failed cast.
    const Answer refused = Send(admin, "TranslateDocumentAnchor", Query(false));
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body,
              "Could not cast from KelmarDoc::DocumentSelectQuery to KelmarDoc::DocumentRangeQuery");
}

} // namespace
} // namespace KelmarNetSrvTest
