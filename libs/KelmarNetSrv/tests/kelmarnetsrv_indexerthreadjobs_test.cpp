// The indexer jobs file: what the writer puts on disk, byte for byte where the format
// says so, and what the reader takes or refuses.
#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_indexerthreadjobs.h>

#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace KelmarNetSrvTest;
using KelmarNetSrv::IndexerThreadJob;
namespace Jobs = KelmarNetSrv::IndexerThreadJobs::XMLPersistency;

IndexerThreadJob Job(KelmarNetSrv::IndexerThreadJobType type, const std::string& key)
{
    return IndexerThreadJob(type, KelmarDef::DocKey(W(key)));
}

class StopAfter : public Holdwell::UnknownImplBase, public vosk::ITerminateRequested
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    explicit StopAfter(int asks) : m_nAsks(asks) {}
    bool TerminateRequested() const override { return --m_nAsks < 0; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::ITerminateRequested>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    mutable int m_nAsks;
};

struct Read
{
    std::vector<std::string> jobs;
    std::string error;
};

Read ReadJobsFile(const std::filesystem::path& path,
                  Holdwell::CoPtrC<vosk::ITerminateRequested> stop = nullptr)
{
    Read read;
    Jobs::XMLReader reader(
        [&read](const IndexerThreadJob& job) {
            read.jobs.push_back(U8(job.GetKey().GetText()) + "|" +
                                U8(KelmarNetSrv::IndexerThreadJobTypeToStringW(job.GetType())));
        },
        stop);
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { reader.ReadFromURL(Markwell::XMLView(W(path.string()))); }, error);
    read.error = error.IsNull() ? std::string("<nothing raised>") : std::string(error->GetMessage());
    return read;
}

class JobsFile : public ::testing::Test
{
protected:
    KelmarTest::TemporaryFolder folder{"kelmarnetsrv_jobs"};
    std::filesystem::path file = folder.Path("jobs.xml");
};

TEST_F(JobsFile, WrittenJobsAreTheFormatsBytesAndReadBackInTheirOrder)
{
    Jobs::WriteJobsToFile(W(file.string()), {Job(KelmarNetSrv::jtIndexing, "DOC     00000002"),
                                             Job(KelmarNetSrv::jtUnindexing, "DOC     00000001"),
                                             Job(KelmarNetSrv::jtUnknown, "DOC     00000003")});
    const std::string text = KelmarTest::ReadFile(file);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 3u);
    const std::size_t first = text.find("<Job Value=\"DOC     00000002\" Type=\"jtIndexing\"");
    const std::size_t second = text.find("<Job Value=\"DOC     00000001\" Type=\"jtUnindexing\"");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_NE(text.find("<Jobs>"), std::string::npos);
    const Read read = ReadJobsFile(file);
    EXPECT_EQ(read.error, "<nothing raised>");
    EXPECT_EQ(read.jobs, (Lines{"DOC     00000002|jtIndexing", "DOC     00000001|jtUnindexing",
                                "DOC     00000003|jtUnknown"}));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("")),
                            std::filesystem::directory_iterator()),
              1);

    Jobs::WriteJobsToFile(W(file.string()), {});
    EXPECT_TRUE(ReadJobsFile(file).jobs.empty());
}

TEST_F(JobsFile, TheReaderRefusesWhatTheFormatDoesNotAllow)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case
    {
        std::string body;
        std::string error; // a part of the error's text
        Lines jobs;        // read before the error
    };
    const Case cases[] = {
        {"<Jobs><Job Value=\"DOC     00000001\" Type=\"JTINDEXING\"/></Jobs>",
         "Attribute 'Type' of element 'Job' may not have value 'JTINDEXING'.",
         {}},
        {"<Jobs><Job Value=\"\" Type=\"jtIndexing\"/></Jobs>", "Value", {}},
        {"<Jobs><Job Value=\"DOC     00000001\" Type=\"jtIndexing\" Extra=\"1\"/></Jobs>", "Extra", {}},
        {"<Jobs><Job Value=\"DOC     00000001\" Type=\"jtIndexing\"><Job Value=\"DOC     00000002\" "
         "Type=\"jtIndexing\"/></Job></Jobs>",
         "'Job' element must have parent element of type 'Jobs'.",
         {"DOC     00000001|jtIndexing"}},
        {"<Jobs><Jobs/></Jobs>", "is not valid as root element.", {}},
        {"<Job Value=\"DOC     00000001\" Type=\"jtIndexing\"/>", "is not valid as root element.", {}},
        {"<Jobs><Other/></Jobs>", "Missing closing tag for element 'Jobs'.", {}},
        {"<Jobs Any=\"1\"><Job Value=\"DOC     00000001\" Type=\"jtUnknown\"/></Jobs>",
         "",
         {"DOC     00000001|jtUnknown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        KelmarTest::WriteFile(file, head + c.body);
        const Read read = ReadJobsFile(file);
        if (c.error.empty())
            EXPECT_EQ(read.error, "<nothing raised>");
        else
            EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
        EXPECT_EQ(read.jobs, c.jobs);
    }
}

TEST_F(JobsFile, AStopRequestGivesUpTheReadingWithoutAnErrorAndKeepsWhatWasRead)
{
    Jobs::Jobs jobs;
    for (int i = 1; i <= 10; ++i)
        jobs.push_back(Job(KelmarNetSrv::jtIndexing, "DOC     0000000" + std::to_string(i % 10)));
    Jobs::WriteJobsToFile(W(file.string()), jobs);
    // Asked at each start tag: "Jobs", then three jobs, then the stop.
    const Holdwell::CoPtr<vosk::ITerminateRequested> stop(new Holdwell::UnknownImplT<StopAfter>(4));
    const Read read = ReadJobsFile(file, Holdwell::CoPtrC<vosk::ITerminateRequested>(stop));
    EXPECT_EQ(read.error, "<nothing raised>");
    EXPECT_EQ(read.jobs.size(), 3u);
}

// A process that dies while it writes the file leaves the earlier file whole.
TEST_F(JobsFile, AWriterKilledWhileWritingLeavesTheEarlierFileWhole)
{
    Jobs::WriteJobsToFile(W(file.string()), {Job(KelmarNetSrv::jtIndexing, "DOC     00000001")});
    const std::string before = KelmarTest::ReadFile(file);
    Jobs::Jobs many;
    for (int i = 0; i < 200000; ++i)
        many.push_back(Job(KelmarNetSrv::jtIndexing, "DOC     " + std::to_string(10000000 + i)));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;)
            Jobs::WriteJobsToFile(W(file.string()), many);
    }
    // Kill it once a temporary file of the writer is there.
    bool writing = false;
    for (int i = 0; i < 20000 && !writing; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
            if (entry.path().extension() == ".tmp")
                writing = true;
        if (!writing)
            ::usleep(500);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(writing);
    const std::string after = KelmarTest::ReadFile(file);
    // Either the earlier file or a whole later one; never a part.
    if (after != before) {
        const Read read = ReadJobsFile(file);
        EXPECT_EQ(read.error, "<nothing raised>");
        EXPECT_EQ(read.jobs.size(), many.size());
    }
}

} // namespace
