/*
 * Checks the queue of document keys that belongs to an index: adding without repeats, saving to
 * and loading from a text file beside the index files, and processing, which indexes the queued
 * documents in order. QueueFixture creates an index in a folder of its own and supplies the
 * look-up service that Process asks for documents and the progress object that records its calls.
 * The tests look at the count in memory and at the text of the file separately, because the two
 * differ until a save. The order of the keys matters throughout, as keys whose documents are not
 * durable have to stay in the queue or return to it.
 */
#include "kelmaridxstream_IndexerSupport.h"

#include "core/kelmaridxstream_indexjournal.h"

#include <KelmarIdxStream_IndexFiles.h>
#include <KelmarIdxStream_IndexingQueue.h>

#include <Faulter_Errors.h>
#include <vosk_Updatable.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::IIndexingQueue;
using KelmarIdxStream::IStorableQueue;
using DocKey = KelmarDef::DocKey;

DocKey Key(int number)
{
    const String text(Textura::StringT<char>(std::to_string(number).c_str()));
    return DocKey(Textura::LightStringT<char16_t>(u"AKTE"), Textura::LightStringT<char16_t>(text.c_str()));
}
// Goes through the key and not through the number, so the expected lines have the text in the form
// the key itself gives.
std::string KeyText(int number)
{
    return Text(Key(number).GetText());
}

// The key text and CR LF per number.
std::string Lines(std::initializer_list<int> numbers)
{
    std::string text;
    for (int n : numbers)
        text += KeyText(n) + "\r\n";
    return text;
}

// An index on files in a folder of its own, with its queue.
struct QueueFixture : TermFixture
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-queue"};
    // The service gets the fixture while its members are still being built. The TermFixture part
    // is complete by then, as bases are constructed before members.
    Holdwell::CoPtr<Holdwell::UnknownImplT<TestLookupService>> lookup{
        new Holdwell::UnknownImplT<TestLookupService>(*this)};
    Holdwell::CoPtr<Holdwell::UnknownImplT<TestProgress>> progress{
        new Holdwell::UnknownImplT<TestProgress>()};

    QueueFixture() : TermFixture(1033, "indexer.xml") { Open(KelmarDoc::liomCreate); }

    void Open(KelmarDoc::LocalIndexOpenModeEnum mode)
    {
        index->OpenFile(Wide(folder.Path("Archive").string()), mode,
                        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Queue@Test"),
                        String(u"Main"));
    }
    Holdwell::CoPtr<IIndexingQueue> Queue() const { return index->GetIndexingQueue(); }
    // Reaches the other interface of the same queue object by converting the pointer.
    Holdwell::CoPtr<IStorableQueue> Storable() const { return Holdwell::CoPtr<IStorableQueue>(Queue()); }
    std::filesystem::path File() const { return folder.Path("Archive.IndexingQueue"); }
    std::string FileText() const
    {
        // Tells a missing file from an empty one, since saving an empty queue has to delete the
        // file.
        return std::filesystem::exists(File()) ? KelmarTest::ReadFile(File()) : std::string("<no file>");
    }
    void Add(int from, int to) const
    {
        for (int n = from; n <= to; ++n)
            Queue()->Add(Key(n));
    }
    void Process() const
    {
        Queue()->Process(Holdwell::CoPtr<KelmarDoc::IDocumentLookupService>(lookup),
                         Holdwell::CoPtr<vosk::IProgress>(progress));
    }
    bool Updating() const
    {
        const Holdwell::CoPtr<vosk::IUpdatable> updatable(index);
        return updatable->IsUpdating();
    }
};

TEST(IndexingQueue, KeysQueueOnceInOrderAndSaveWritesThemAsLines)
{
    QueueFixture f;
    const auto queue = f.Queue();
    EXPECT_TRUE(f.Queue().Get() == queue.Get());
    EXPECT_TRUE(queue->Add(Key(1)));
    EXPECT_TRUE(queue->Add(Key(2)));
    // The repeat is refused and the count stays at 2, but key 1 moves to the end; that is why the
    // saved file has 2 before 1.
    EXPECT_FALSE(queue->Add(Key(1)));
    EXPECT_EQ(queue->GetCount(), 2);
    EXPECT_FALSE(f.Storable()->IsStored());
    f.Storable()->Save();
    EXPECT_EQ(f.FileText(), Lines({2, 1}));
    EXPECT_TRUE(f.Storable()->IsStored());
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.folder.Root()), {}), 13 + 1);
    // Clear touches only the memory; saving the empty queue deletes the file.
    queue->Clear();
    EXPECT_EQ(f.FileText(), Lines({2, 1}));
    f.Storable()->Save();
    EXPECT_EQ(f.FileText(), "<no file>");
}

TEST(IndexingQueue, TheFileIsReadByLinesWithoutCarriageReturnsEmptyLinesOrRepeats)
{
    struct Case
    {
        const char* text;
        std::vector<int> keys;
    };
    // "#n" stands for the text of key n.
    const Case cases[] = {
        {"", {}},
        {"\r\n\n\r\r\n", {}},
        {"#1\r\n\r\n#2", {1, 2}},
        {"#1\r\r\n#2\n", {1, 2}},
        {"#1\n#2\n#1\n", {2, 1}},
        {"   \r\n#3\r\n", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text;
        // A '#' takes the digit behind it along, so p moves two characters for it and only keys 0
        // to 9 can be written. "#1\r\n" becomes the text of key 1, CR and LF.
        for (const char* p = c.text; *p; ++p)
            text += *p == '#' ? KeyText(*++p - '0') : std::string(1, *p);
        std::vector<std::string> read;
        // A CR is dropped wherever it stands and a line of blanks gives no key. A repeated key
        // counts at its last place, as with Add: "#1\n#2\n#1\n" is read as 2, 1.
        for (const DocKey& key : KelmarIdxStream::ReadIndexingQueueKeys(text.data(), text.size()))
            read.push_back(Text(key.GetText()));
        std::vector<std::string> expected;
        for (int n : c.keys)
            expected.push_back(KeyText(n));
        EXPECT_EQ(read, expected);
    }
}

TEST(IndexingQueue, CloseSavesTheQueueAndTheNextQueueOfTheFamilyLoadsIt)
{
    QueueFixture f;
    f.Add(1, 2);
    f.index->Close();
    // No Save was called, so the file can only come from Close.
    EXPECT_EQ(f.FileText(), Lines({1, 2}));
    // An edited file: an empty line and a line ended by CR LF.
    KelmarTest::WriteFile(f.File(), KeyText(3) + "\n\r\n" + Lines({1}));
    f.Open(KelmarDoc::liomOpen);
    EXPECT_EQ(f.Queue()->GetCount(), 2);
    // Saving brings the edited file into the queue's own form: keys 3 and 1 in the order read,
    // each ended by CR LF, and the empty line gone.
    f.Storable()->Save();
    EXPECT_EQ(f.FileText(), Lines({3, 1}));
    // The index files do not include the queue file.
    KelmarIdxStream::DeleteIndexFiles(Wide(f.folder.Path("Archive").string()));
    EXPECT_EQ(f.FileText(), Lines({3, 1}));
}

TEST(IndexingQueue, AnEmptyQueueProcessesNothing)
{
    QueueFixture f;
    // Both pointers are null, so an empty queue has to return before it uses the service or the
    // progress object.
    f.Queue()->Process(Holdwell::CoPtr<KelmarDoc::IDocumentLookupService>(),
                       Holdwell::CoPtr<vosk::IProgress>());
    EXPECT_FALSE(f.Updating());
    EXPECT_EQ(f.FileText(), "<no file>");
}

TEST(IndexingQueue, ProcessPulsesEvery500DocumentsCommitsAndEmptiesTheQueue)
{
    QueueFixture f;
    f.Add(1, 1000);
    f.lookup->found = [](const DocKey& key) { return key != Key(7); };
    std::vector<int> writes;
    // Notes the number of commit writes at each look-up, before that document is indexed. Element
    // i belongs to key i + 1, so a write caused by one document first shows in the element after
    // it.
    f.lookup->onFind = [&](const DocKey&) {
        writes.push_back(KelmarIdxStream::Private::GetCommitWriteCount());
    };
    // Puts all keys into the file first, so that its absence at the end shows that Process removed
    // it.
    f.Storable()->Save();
    f.Process();
    const int after = KelmarIdxStream::Private::GetCommitWriteCount();
    ASSERT_EQ(writes.size(), 1000u);
    // Key 7 was not found, so the 500th document is that of key 501.
    EXPECT_EQ(writes[500], writes[0]);
    // At the look-up of key 501 only 499 documents are done, as key 7 had none. Key 501 brings the
    // 500th and with it the pulse, first seen at key 502. The look-up of key 1000 comes after 998
    // documents, so no second pulse has happened by then, and the last rise is the final commit.
    EXPECT_GT(writes[501], writes[500]);
    EXPECT_EQ(writes[999], writes[501]);
    EXPECT_GT(after, writes[999]);
    EXPECT_EQ(f.Queue()->GetCount(), 0);
    EXPECT_EQ(f.FileText(), "<no file>");
    EXPECT_FALSE(f.Updating());
    EXPECT_FALSE(f.Impl().InTransaction());
    const std::vector<std::string>& log = f.progress->log;
    ASSERT_GE(log.size(), 3u);
    // The range ends one above the number of keys: 1001 for 1000 keys here, and 4 for three keys
    // in the next test.
    EXPECT_EQ(log[0], "range 0..1001@0");
    EXPECT_EQ(log[1], "position 1");
    EXPECT_EQ(log[2], "message Indexing document 'Abbey'.");
    Holdwell::CoPtr<KelmarIdxStream::IBlockInfo> info;
    EXPECT_TRUE(f.index->FindDocInfoByDocKey(f.NewDocument(u"1000")->GetKey(), info));
    EXPECT_FALSE(f.index->FindDocInfoByDocKey(f.NewDocument(u"7")->GetKey(), info));
}

TEST(IndexingQueue, AnInterruptionKeepsTheRemainingKeysInTheFile)
{
    QueueFixture f;
    f.Add(1, 3);
    // The interruption is asked for at the first position, yet the document under way is finished:
    // one key is looked up and only 2 and 3 remain.
    f.progress->interruptAt = 1;
    // The title cut to 60 characters.
    f.lookup->title = String(u"0123456789012345678901234567890123456789012345678901234567890123456789");
    f.Process();
    EXPECT_EQ(f.lookup->lookedUp.size(), 1u);
    // The title has 70 characters; the message shows its first 57 and three dots, 60 together.
    EXPECT_EQ(f.progress->log,
              (std::vector<std::string>{"range 0..4@0", "position 1",
                                        "message Indexing document "
                                        "'012345678901234567890123456789012345678901234567890123456...'.",
                                        "message Indexing process has been interrupted.", "position 3"}));
    // Neither Save nor Close was called: Process itself writes the remaining keys when it is
    // interrupted.
    EXPECT_EQ(f.FileText(), Lines({2, 3}));
    EXPECT_FALSE(f.Updating());
}

// The keys whose documents were rolled back go back to the front of the queue, so
// that the save at Close keeps them.
TEST(IndexingQueue, AFailureReturnsTheKeysSinceTheLastPulseToTheQueue)
{
    QueueFixture f;
    // Enough keys to go past one pulse: 1 to 500 are made durable, 501 is indexed after the pulse,
    // 502 fails in its look-up and 503 is not reached.
    f.Add(1, 503);
    f.lookup->onFind = [](const DocKey& key) {
        if (key == Key(502))
            Faulter::ThrowException(u"lookup failed");
    };
    EXPECT_EQ(RaisedText([&] { f.Process(); }), "lookup failed");
    EXPECT_FALSE(f.Updating());
    EXPECT_FALSE(f.Impl().InTransaction());
    // Key 501 comes back although its document had been indexed, because the rollback took that
    // document away again. With 502 and 503 that makes three.
    EXPECT_EQ(f.Queue()->GetCount(), 3);
    // The first 500 documents were made durable by the pulse.
    Holdwell::CoPtr<KelmarIdxStream::IBlockInfo> info;
    EXPECT_TRUE(f.index->FindDocInfoByDocKey(f.NewDocument(u"500")->GetKey(), info));
    EXPECT_FALSE(f.index->FindDocInfoByDocKey(f.NewDocument(u"501")->GetKey(), info));
    f.index->Close();
    // The original order is kept: the returned keys stand before 503, which had not left the
    // queue.
    EXPECT_EQ(f.FileText(), Lines({501, 502, 503}));
}

} // namespace
} // namespace KelmarIdxStreamTest
