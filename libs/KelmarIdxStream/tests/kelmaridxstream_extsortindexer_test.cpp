#include "kelmaridxstream_TermSupport.h"

#include "indexing/kelmaridxstream_extsortindexer.h"

#include <KelmarIdxStream_DescriptorCursors.h>
#include <KelmarIdxStream_ExtFileTermStorage.h>
#include <KelmarIdxStream_IndexTermInserter.h>

#include <Holdwell_RefPtr.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::ExtFileTermStorage;
using KelmarIdxStream::Transaction;
using StoragePtr = Holdwell::CoPtr<Holdwell::UnknownImplT<ExtFileTermStorage>>;

// Writes down every progress report; sets the abort flag at the first report of
// `abortAt` when given.
struct ProgressLog
{
    void OnProgress(const String& text, int count, bool& aborted)
    {
        reports.push_back(Text(text) + " " + std::to_string(count));
        last = count;
        if (!abortAt.empty() && Text(text) == abortAt)
            aborted = true;
    }

    std::vector<std::string> reports;
    int last = 0;
    std::string abortAt;
};

// The terms fixture over an index on files in a folder of its own, so that the
// record files beside it can be seen.
struct BulkFixture : TermFixture
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-bulk"};
    StoragePtr storage{new Holdwell::UnknownImplT<ExtFileTermStorage>()};
    KelmarDoc::DocumentPtr document = NewDocument(u"1");

    explicit BulkFixture(unsigned long language = 1033, const char* file = "terms.xml")
        : TermFixture(language, file)
    {
        index->Close();
        index = KelmarIdxStream::Index::Create(true);
        index->OpenFile(Wide(folder.Path("Bulk").string()), KelmarDoc::liomCreate,
                        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Bulk@Test"),
                        String(u"Main"));
        storage->SetIndex(index);
    }

    void Add(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, const char16_t* section,
             const char16_t* value, int adjacency = 0, const char16_t* path = u"/AKTE/TI",
             bool reliable = true)
    {
        AddTo(*storage, block, section, value, adjacency, path, reliable);
    }
    void Add(const char16_t* section, const char16_t* value, int adjacency = 0)
    {
        Add(document->GetRootBlock(), section, value, adjacency);
    }
    // The terms, then the build, in one committed transaction.
    template <class F>
    void Built(F add)
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(index));
        add();
        storage->BuildIndex();
        t->Commit();
    }
    int TempFiles() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
            count += entry.path().extension() == ".tmp" ? 1 : 0;
        return count;
    }
};

std::string FileBytes(const ExtFileTermStorage::RunFile& file)
{
    return Hex(KelmarTest::ReadFile(Text(file.name)));
}

TEST(ExtFileTermStorage, RecordsArePaddedToFourBytesInOneFilePerPaddedLength)
{
    BulkFixture f;
    struct Case
    {
        int length;
        int padding;
    };
    const Case cases[] = {{12, 4}, {13, 3}, {14, 2}, {15, 1}, {16, 4}};
    std::map<int, Streams::FileBinaryWriteStreamPtr> streams;
    for (const Case& c : cases) {
        Streams::FileBinaryWriteStreamPtr stream;
        EXPECT_EQ(f.storage->GetRunStream(c.length, stream, ExtFileTermStorage::rkBlockKeys), c.padding)
            << c.length;
        const int padded = c.length + c.padding;
        // A second record of one padded length reuses its file.
        if (streams.count(padded)) {
            EXPECT_EQ(stream.Get(), streams[padded].Get()) << c.length;
        }
        streams[padded] = stream;
        f.storage->WriteRecord(ExtFileTermStorage::rkBlockKeys,
                               std::string(static_cast<std::size_t>(c.length), 'A'));
    }
    auto files = f.storage->GetRunFiles(ExtFileTermStorage::rkBlockKeys);
    ASSERT_EQ(files.Count(), 2);
    if (files[0].recordSize != 16)
        std::swap(files[0], files[1]);
    const std::string a4 = "41 41 41 41 ";
    EXPECT_EQ(FileBytes(files[0]), a4 + a4 + a4 + "00 00 00 00 " + a4 + a4 + a4 + "41 00 00 00 " + a4 + a4 +
                                       a4 + "41 41 00 00 " + a4 + a4 + a4 + "41 41 41 00");
    EXPECT_EQ(files[1].recordSize, 20);
    EXPECT_EQ(FileBytes(files[1]), a4 + a4 + a4 + a4 + "00 00 00 00");
    EXPECT_EQ(f.TempFiles(), 2);

    // The descriptor-by-document record: key length, the ID most significant byte
    // first, the key, padding.
    f.storage->AppendDescriptorByDocInfo(0x01020304, vosk::BinaryKey("\x0A\x0B\x0C\x0D\x0E", 5));
    files = f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptorsByDocInfo);
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(FileBytes(files[0]), "05 00 00 00 01 02 03 04 0A 0B 0C 0D 0E 00 00 00");
    EXPECT_EQ(f.storage->GetRecordCount(ExtFileTermStorage::rkDescriptorsByDocInfo), 1);

    // One section per index section however often it is asked for.
    const auto first = f.storage->EnsureSection(f.IndexSection(u"TI"));
    EXPECT_EQ(f.storage->EnsureSection(f.IndexSection(u"TI")).Get(), first.Get());
    EXPECT_EQ(f.storage->GetSectionCount(), 1);

    // A storage that goes deletes its files.
    f.storage = StoragePtr();
    EXPECT_EQ(f.TempFiles(), 0);
}

// A document's descriptor-by-document records reach their file sorted, after those
// of the documents before it; the list is whole and ordered whether or not the build
// must sort those files (records written before a document's last term, a document
// coming back after another).
TEST(ExtFileTermStorage, DescriptorsByDocumentReachTheirFilesInOrder)
{
    {
        BulkFixture f;
        f.storage->AppendDescriptorByDocInfo(1, vosk::BinaryKey("\x0C", 1));
        f.storage->AppendDescriptorByDocInfo(1, vosk::BinaryKey("\x0A", 1));
        f.storage->AppendDescriptorByDocInfo(2, vosk::BinaryKey("\x0B", 1));
        f.storage->AppendDescriptorByDocInfo(2, vosk::BinaryKey("\x09", 1));
        const auto files = f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptorsByDocInfo);
        ASSERT_EQ(files.Count(), 1);
        EXPECT_EQ(FileBytes(files[0]),
                  "01 00 00 00 00 00 00 01 0A 00 00 00 01 00 00 00 00 00 00 01 0C 00 00 00 "
                  "01 00 00 00 00 00 00 02 09 00 00 00 01 00 00 00 00 00 00 02 0B 00 00 00");
    }
    for (const bool writtenEarly : {false, true}) {
        SCOPED_TRACE(writtenEarly ? "records written before the document's last term" : "in order");
        BulkFixture f;
        const KelmarDoc::DocumentPtr b = f.NewDocument(u"2");
        f.Built([&] {
            // Two terms alike in their first nine letters.
            for (const char16_t* term :
                 {u"Gatehouses", u"Dom", u"Abbey", u"Gatehousea", u"Charter", u"Abbey"})
                f.Add(u"TI", term);
            if (writtenEarly)
                f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptorsByDocInfo);
            f.Add(u"TI", u"Burg");
            for (const char16_t* term : {u"Erker", u"Abbey", u"Dom"})
                f.Add(b->GetRootBlock(), u"TI", term);
        });
        EXPECT_EQ(f.Impl().GetDescriptorsByDocInfoID().GetCount(), 9);
        EXPECT_NO_THROW(f.Impl().GetDescriptorsByDocInfoID().CheckInvariants("DescriptorsByDocInfoID"));
        EXPECT_EQ(f.TempFiles(), 0);
    }
}

// A document's records by document reach each file sorted by their bytes after the
// key's byte count, whether many of its terms begin alike or few do, in one section
// or in two (whose location keys differ).
TEST(ExtFileTermStorage, EachFileOfRecordsByDocumentIsSorted)
{
    struct Case
    {
        const char* name;
        std::u16string letters; // the terms' first letters, in turn
        bool twoSections;
    };
    const Case cases[] = {{"one first letter", u"m", false},
                          {"many first letters", u"qwertzuiopasdfghjkl", false},
                          {"two sections", u"mab", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BulkFixture f;
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        for (int i = 0; i < 90; ++i) {
            std::u16string term(1, c.letters[static_cast<std::size_t>(i) % c.letters.size()]);
            for (int n = i * 7919 % 97; n > 0; n /= 3)
                term += static_cast<char16_t>(u'a' + n % 26);
            if (c.twoSections && i % 2 == 1)
                f.Add(f.document->GetRootBlock(), u"CK", term.c_str(), 0, u"/AKTE/CK");
            else
                f.Add(u"TI", term.c_str());
        }
        const auto files = f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptorsByDocInfo);
        std::size_t records = 0;
        for (int i = 0; i < files.Count(); ++i) {
            const std::string bytes = KelmarTest::ReadFile(Text(files[i].name));
            const auto size = static_cast<std::size_t>(files[i].recordSize);
            ASSERT_EQ(bytes.size() % size, 0u);
            for (std::size_t at = size; at < bytes.size(); at += size)
                EXPECT_LE(bytes.compare(at - size + 4, size - 4, bytes, at + 4, size - 4), 0) << at / size;
            records += bytes.size() / size;
        }
        EXPECT_EQ(records, 90u);
    }
}

// The fill takes the records by document in the order they were written, from memory
// or from their files, unless a record came another way; then it merges the files.
// The list is written alike in every case (its node levels fixed), for records of
// many lengths, keys that begin others, two sections and terms met twice in one
// document; entries out of order would be inserted one by one instead of appended.
// The last record, of a key no descriptor has, comes the one way or the other.
TEST(ExtFileTermStorage, TheEntriesByDocumentAreTheSameWhetherTheFillFollowsTheirOrderOrMerges)
{
    const std::vector<std::vector<const char16_t*>> documents = {
        {u"Abbeys", u"Abbey", u"A", u"Gatehouses", u"Abbe", u"Gatehousea", u"Abbey", u"Dom"},
        {u"Dom", u"Charter", u"Ab", u"Abbeys", u"Gatehouse", u"Charter"},
        {u"Zinnenmauer", u"B", u"Abbey"},
    };
    struct Case
    {
        const char* name;
        bool writtenEarly; // the files are asked for after the first document
        bool merged;       // the last record is written as a record of its own
    };
    const Case cases[] = {
        {"merged", false, true}, {"in order, held", false, false}, {"in order, written", true, false}};
    std::string merged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BulkFixture f;
        auto& list = f.Impl().GetDescriptorsByDocInfoID();
        list.SetLevelSource([] { return std::int32_t{0x7FFFFFFF}; });
        f.Built([&] {
            for (std::size_t d = 0; d < documents.size(); ++d) {
                const String number(Textura::StringT<char>(std::to_string(d + 1).c_str()));
                const KelmarDoc::DocumentPtr document = f.NewDocument(number.c_str());
                for (const char16_t* term : documents[d]) {
                    f.Add(document->GetRootBlock(), u"TI", term);
                    f.Add(document->GetRootBlock(), u"CK", term, 0, u"/AKTE/CK");
                }
                if (c.writtenEarly && d == 0)
                    f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptorsByDocInfo);
            }
            if (c.merged)
                f.storage->WriteRecord(ExtFileTermStorage::rkDescriptorsByDocInfo,
                                       std::string("\x02\0\0\0\x7F\xFF\xFF\xFF\xFF\xFF", 10));
            else
                f.storage->AppendDescriptorByDocInfo(0x7FFFFFFF, vosk::BinaryKey("\xFF\xFF", 2));
        });
        EXPECT_EQ(list.GetCount(), 2 * (7 + 5 + 3) + 1);
        EXPECT_NO_THROW(list.CheckInvariants("DescriptorsByDocInfoID"));
        EXPECT_EQ(f.TempFiles(), 0);
        // Past the header, which holds the time of writing; compared whole, not shown.
        const std::string bytes =
            KelmarTest::ReadFile(f.folder.Path("Bulk.DescriptorsByDocInfoID")).substr(8);
        if (c.merged)
            merged = bytes;
        else
            EXPECT_TRUE(bytes == merged);
    }
}

// The descriptors and the entries by document are taken from notes unless their
// records are asked for; either way the lists are written alike and the progress
// reported alike, for keys that begin others, two sections, terms met twice in one
// document and in two zones, a document that comes back, terms of one key in two
// spellings and records enough for several reports, whole or stopped by an abort
// during a save.
TEST(ExtFileTermStorage, TheListsAreTheSameWhetherTheRecordsAreMadeOrNoted)
{
    const std::vector<const char16_t*> plain = {u"Abbeys", u"Abbey", u"A",    u"Ab",  u"Gatehouse",
                                                u"Dom",    u"Abbey", u"Burg", u"Abbe"};
    const std::vector<const char16_t*> spelled = [&plain] {
        std::vector<const char16_t*> words = plain;
        words.push_back(u"ABBEY");
        return words;
    }();
    // One term alone, in two zones: an abort stops its descriptor among its doc
    // pointers, which did not come in their order.
    const std::vector<const char16_t*> one = {u"Abbey"};
    // Numbers of one value in two spellings, whose terms share a key: the records
    // are made and sorted.
    const std::vector<const char16_t*> numbers = {u"7", u"007", u"12", u"3", u"0012"};
    const char* const lists[] = {"Descriptors", "DescriptorsByID", "DescriptorsByDocInfoID", "DocPointers"};
    struct Case
    {
        const std::vector<const char16_t*>* words;
        const char* abortAt;
        bool descriptorsMade; // the records are asked for before the build
        bool byDocInfoMade;
    };
    const std::string saveDescriptors = "Saving descriptors...";
    const std::string saveByDocInfo = "Saving descriptors by document info...";
    std::vector<Case> cases;
    for (const auto* words : {&plain, &spelled, &one, &numbers})
        for (const std::string* abortAt :
             {static_cast<const std::string*>(nullptr), &saveDescriptors, &saveByDocInfo})
            for (const int made : {3, 0, 1, 2}) // both made first: what the others must match
                cases.push_back({words, abortAt ? abortAt->c_str() : "", (made & 1) != 0, (made & 2) != 0});
    std::vector<std::string> expectedBytes;
    std::vector<std::vector<std::string>> expectedReports;
    for (const Case& c : cases) {
        const bool suffixed = c.words == &plain || c.words == &spelled;
        SCOPED_TRACE(std::string(c.words == &plain     ? "plain"
                                 : c.words == &spelled ? "spelled"
                                 : c.words == &one     ? "one term"
                                                       : "numbers") +
                     ", abort at '" + c.abortAt + "'" + (c.descriptorsMade ? ", descriptors made" : "") +
                     (c.byDocInfoMade ? ", by document made" : ""));
        BulkFixture f;
        const auto level = [] { return std::int32_t{0x7FFFFFFF}; };
        f.Impl().GetDescriptors().SetLevelSource(level);
        f.Impl().GetDescriptorsByID().SetLevelSource(level);
        f.Impl().GetDescriptorsByDocInfoID().SetLevelSource(level);
        ProgressLog log;
        log.abortAt = c.abortAt;
        KelmarIdxStream::ExtFileProgressCallback callback;
        callback.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
        f.storage->SetProgressCallback(callback);
        f.Built([&] {
            const KelmarDoc::DocumentPtr second = f.NewDocument(u"2");
            // The first document, the second, the first again.
            for (const KelmarDoc::DocumentPtr& document : {f.document, second, f.document}) {
                for (int i = 0; i < 250; ++i) {
                    std::u16string term = (*c.words)[static_cast<std::size_t>(i) % c.words->size()];
                    for (int n = suffixed ? i * 7919 % 61 : 0; n > 0; n /= 5)
                        term += static_cast<char16_t>(u'a' + n % 5);
                    f.Add(document->GetRootBlock(), c.words == &numbers ? u"HI" : u"TI", term.c_str(),
                          i % 7 == 6 ? i - 1 : i);
                    if (i % 3 == 0)
                        f.Add(document->GetRootBlock(), u"CK", term.c_str(), i, u"/AKTE/CK");
                    // A second zone of the section, whose doc pointers sort after the
                    // first one's that come later.
                    if (i % 4 == 0 || c.words == &one)
                        f.Add(document->GetRootBlock(), u"TI", term.c_str(), i, u"/AKTE/CK");
                }
            }
            if (c.descriptorsMade)
                f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptors);
            if (c.byDocInfoMade)
                f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptorsByDocInfo);
        });
        EXPECT_NO_THROW(f.Impl().GetDescriptorsByDocInfoID().CheckInvariants("DescriptorsByDocInfoID"));
        EXPECT_EQ(f.TempFiles(), 0);
        std::string bytes;
        for (const char* list : lists)
            bytes += KelmarTest::ReadFile(f.folder.Path(std::string("Bulk.") + list)).substr(8);
        if (c.descriptorsMade && c.byDocInfoMade) {
            EXPECT_EQ(f.storage->IsAborted(), *c.abortAt != 0);
            // Records for more than one report of each save.
            EXPECT_GT(f.storage->GetRecordCount(ExtFileTermStorage::rkDescriptorsByDocInfo), 1000);
            EXPECT_GT(f.Impl().GetDescriptors().GetCount(), 0);
            expectedBytes.push_back(bytes);
            expectedReports.push_back(log.reports);
        } else {
            EXPECT_TRUE(bytes == expectedBytes.back());
            EXPECT_EQ(log.reports, expectedReports.back());
        }
    }
    // The aborts stop where they should.
    for (std::size_t i = 0; i < expectedBytes.size(); i += 3) {
        EXPECT_NE(expectedBytes[i], expectedBytes[i + 1]);
        EXPECT_NE(expectedBytes[i], expectedBytes[i + 2]);
    }
}

// Records by document appended for documents out of order, the last one's doc info
// lower than an earlier one's, build the same entries as the same records given in
// rising order.
TEST(ExtFileTermStorage, RecordsByDocumentWhoseLastDocumentComesEarlierBuildTheSortedEntries)
{
    using Records = std::vector<std::pair<std::int32_t, std::string>>;
    const Records sorted = {{3, "\x09"}, {3, "\x0D\x01"}, {5, "\x0A"}, {5, "\x0C"}, {9, "\x0B\x02"}};
    const Records lastEarlier = {{5, "\x0C"}, {5, "\x0A"}, {9, "\x0B\x02"}, {3, "\x0D\x01"}, {3, "\x09"}};
    std::vector<std::string> expected;
    std::string expectedBytes;
    for (const Records* records : {&sorted, &lastEarlier}) {
        SCOPED_TRACE(records == &sorted ? "in order" : "last document earlier");
        BulkFixture f;
        auto& list = f.Impl().GetDescriptorsByDocInfoID();
        list.SetLevelSource([] { return std::int32_t{0x7FFFFFFF}; });
        f.Built([&] {
            for (const auto& [docInfoID, key] : *records)
                f.storage->AppendDescriptorByDocInfo(
                    docInfoID, vosk::BinaryKey(key.data(), static_cast<int>(key.size())));
        });
        std::vector<std::string> entries;
        for (auto c = list.GetFirst(); c.HasElement(); c.MoveNext())
            entries.push_back(Hex(c.GetElement()));
        EXPECT_NO_THROW(list.CheckInvariants("DescriptorsByDocInfoID"));
        EXPECT_EQ(f.TempFiles(), 0);
        const std::string bytes =
            KelmarTest::ReadFile(f.folder.Path("Bulk.DescriptorsByDocInfoID")).substr(8);
        if (records == &sorted) {
            EXPECT_EQ(entries.size(), sorted.size());
            expected = entries;
            expectedBytes = bytes;
        } else {
            EXPECT_EQ(entries, expected);
            EXPECT_TRUE(bytes == expectedBytes);
        }
    }
}

// The entries by document share their keys with the descriptors the fill stored; a
// record that matches none of those, before or after the ones that do, is an entry
// with a key of its own, and the others still find theirs.
TEST(ExtFileTermStorage, ARecordByDocumentThatMatchesNoDescriptorIsAnEntryAllTheSame)
{
    BulkFixture f;
    f.Built([&] {
        f.Add(u"TI", u"Manor");
        f.Add(u"TI", u"Abbey");
        f.storage->AppendDescriptorByDocInfo(0, vosk::BinaryKey("\x01", 1));
        f.storage->AppendDescriptorByDocInfo(0x7FFFFFFF, vosk::BinaryKey("\xFF\xFF", 2));
    });
    std::vector<std::string> expected{Hex(vosk::BinaryKey("\x01", 1))};
    for (auto c = f.Impl().GetDescriptorsByID().GetFirst(); c.HasElement(); c.MoveNext())
        expected.push_back(Hex(c.GetElement()));
    expected.push_back(Hex(vosk::BinaryKey("\xFF\xFF", 2)));
    std::vector<std::string> entries;
    for (auto c = f.Impl().GetDescriptorsByDocInfoID().GetFirst(); c.HasElement(); c.MoveNext())
        entries.push_back(Hex(c.GetElement()));
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries, expected);
    EXPECT_NO_THROW(f.Impl().GetDescriptorsByDocInfoID().CheckInvariants("DescriptorsByDocInfoID"));
    EXPECT_EQ(f.TempFiles(), 0);
}

// The records stay in memory while terms arrive: their files are made, and stay
// empty until GetRunFiles writes what they hold.
TEST(ExtFileTermStorage, RecordsAreHeldInMemoryUntilTheirFilesAreAskedFor)
{
    BulkFixture f;
    const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
    for (const char16_t* term : {u"Abbey", u"Charter", u"Dom"})
        f.Add(u"TI", term);
    const auto fileBytes = [&] {
        std::uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(f.folder.Root()))
            bytes += entry.path().extension() == ".tmp" ? std::filesystem::file_size(entry.path()) : 0;
        return bytes;
    };
    EXPECT_GT(f.TempFiles(), 0);
    EXPECT_EQ(fileBytes(), 0u);
    for (int kind = 0; kind < ExtFileTermStorage::rkCount; ++kind)
        f.storage->GetRunFiles(static_cast<ExtFileTermStorage::RunKindEnum>(kind));
    EXPECT_GT(fileBytes(), 0u);
}

TEST(ExtFileTermStorage, TheFillReadsARecordFileAcrossItsBlocksAndRefusesOneCutInsideARecord)
{
    // Terms enough for one file of descriptors by document far past a block read at
    // once (64 KiB); that kind's files are in order, so the fill reads them unsorted.
    const auto terms = [](BulkFixture& f) {
        std::u16string term = u"aaaaa";
        for (int i = 0; i < 4000; ++i) {
            int n = i;
            for (int at = 4; at >= 0; --at, n /= 26)
                term[static_cast<std::size_t>(at)] = static_cast<char16_t>(u'a' + n % 26);
            f.Add(u"TI", term.c_str());
        }
    };
    {
        BulkFixture f;
        f.Built([&] { terms(f); });
        EXPECT_EQ(f.Impl().GetDescriptorsByDocInfoID().GetCount(), 4000);
        EXPECT_NO_THROW(f.Impl().GetDescriptorsByDocInfoID().CheckInvariants("DescriptorsByDocInfoID"));
        EXPECT_EQ(f.TempFiles(), 0);
    }
    {
        BulkFixture f;
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        terms(f);
        const auto files = f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptorsByDocInfo);
        std::filesystem::path name;
        for (int i = 0; i < files.Count(); ++i)
            if (name.empty() ||
                std::filesystem::file_size(Text(files[i].name)) > std::filesystem::file_size(name))
                name = Text(files[i].name);
        ASSERT_GT(std::filesystem::file_size(name), 2u * 64 * 1024);
        std::filesystem::resize_file(name, std::filesystem::file_size(name) - 1);
        EXPECT_NE(KelmarTest::RaisedText([&] { f.storage->BuildIndex(); }), "<nothing raised>");
        EXPECT_EQ(f.TempFiles(), 0);
    }
}

TEST(ExtFileTermStorage, TermsBecomeTopLevelDescriptorsWithTheirDocPointers)
{
    {
        // Blanks add nothing and count nothing.
        BulkFixture f;
        f.Built([&] { f.Add(u"TI", u"  \t "); });
        for (int kind = 0; kind < ExtFileTermStorage::rkCount; ++kind)
            EXPECT_EQ(f.storage->GetRecordCount(static_cast<ExtFileTermStorage::RunKindEnum>(kind)), 0);
        EXPECT_TRUE(f.index->IsEmpty());
    }
    {
        // Two occurrences in one document: one descriptor with both doc pointers, one
        // entry by document.
        BulkFixture f;
        f.Built([&] {
            f.Add(u"TI", u"Abbey", 0);
            f.Add(u"TI", u"Abbey", 1);
        });
        EXPECT_EQ(f.Tree(u"TI"), "count 1\nAbbey t0 n0 1:1@0 1:1@1\n");
        EXPECT_EQ(f.Impl().GetDescriptorsByDocInfoID().GetCount(), 1);
        // Each term counts a record by document, as the progress counts them; the
        // fill makes the one entry.
        EXPECT_EQ(f.storage->GetRecordCount(ExtFileTermStorage::rkDescriptorsByDocInfo), 2);
        EXPECT_EQ(f.Impl().GetDocInfos()->GetCount(), 1);
        EXPECT_EQ(f.TempFiles(), 0);
    }
    {
        // Documents A, B, A: the second A is a document of its own.
        BulkFixture f;
        const KelmarDoc::DocumentPtr b = f.NewDocument(u"2");
        f.Built([&] {
            f.Add(u"TI", u"Abbey");
            f.Add(b->GetRootBlock(), u"TI", u"Abbey");
            f.Add(u"TI", u"Abbey");
        });
        EXPECT_EQ(f.Tree(u"TI"), "count 1\nAbbey t0 n0 1:1@0 2:2@0 3:3@0\n");
        EXPECT_EQ(f.Impl().GetDescriptorsByDocInfoID().GetCount(), 3);
        EXPECT_EQ(f.storage->GetRecordCount(ExtFileTermStorage::rkDescriptorsByDocInfo), 3);
        EXPECT_EQ(f.Impl().GetDocInfos()->GetCount(), 3);
        EXPECT_EQ(f.Impl().GetDocInfosByID().GetCount(), 3);
    }
    {
        // An alphanumeric section with child nodes also indexes in its first child;
        // a section that got no descriptor is not written.
        BulkFixture f;
        f.Built([&] {
            f.storage->EnsureSection(f.IndexSection(u"CK"));
            f.Add(u"SIG", u"X-12");
        });
        EXPECT_EQ(f.Tree(u"SIG"), "count 1\nX-12 t1 n0 1:1@0\n");
        EXPECT_EQ(f.Tree(u"SIG_Hidden"), "count 1\nX-12 t0 n0 1:1@0\n");
        EXPECT_EQ(f.Tree(u"CK"), "no section");
        EXPECT_EQ(f.Impl().GetSections().GetCount(), 2);
        EXPECT_EQ(f.Impl().GetBlockInfos()->GetCount(), 1);
    }
}

TEST(ExtFileTermStorage, TheCheckupIndexLeavesOutWhatItHoldsByTheTwoFlags)
{
    // The checkup index holds "Held" reliably and "Shaky" unreliably.
    TermFixture checkup;
    {
        const auto ordinary = KelmarIdxStream::CreateIndexTermStorage();
        ordinary->SetIndex(checkup.index);
        const KelmarDoc::DocumentPtr document = checkup.NewDocument(u"1");
        const Holdwell::RefPtr<Transaction> t(new Transaction(checkup.index));
        for (const auto& [term, reliable] : {std::pair{u"Held", true}, std::pair{u"Shaky", false}}) {
            const TestTermSourcePtr source = checkup.Source(document->GetRootBlock(), u"TI", term);
            source->reliable = reliable;
            ordinary->AddTerm(Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>(source));
        }
        t->Commit();
    }
    struct Case
    {
        bool reliableOnly;
        const char16_t* term;
        bool stored;
    };
    const Case cases[] = {
        {true, u"Held", false},  {true, u"Shaky", true},   {true, u"Fresh", true},
        {false, u"Held", false}, {false, u"Shaky", false}, {false, u"Fresh", true},
    };
    for (const Case& c : cases) {
        BulkFixture f;
        f.storage->SetCheckupIndex(Holdwell::CoPtrC<KelmarIdx::IIndex>(checkup.index));
        f.storage->SetCheckupReliableDescriptorsOnly(c.reliableOnly);
        f.Built([&] { f.Add(u"TI", c.term); });
        EXPECT_EQ(f.Impl().GetDescriptors().GetCount(), c.stored ? 1 : 0)
            << c.reliableOnly << " " << Text(String(c.term));
        EXPECT_EQ(f.storage->GetRecordCount(ExtFileTermStorage::rkDocKeys), c.stored ? 1 : 0);
    }
}

// ---- the bulk index equals the ordinary one ----

// What an index holds, descriptor IDs aside: sections, descriptors in key order with
// their doc pointers as a sorted multiset, block and doc infos, zones and the lists by
// ID and by document.
std::string Digest(KelmarIdxStream::Index* index)
{
    IndexImpl& x = index->GetImpl();
    std::string text;
    for (auto c = x.GetSections().GetFirst(); c.HasElement(); c.MoveNext())
        text += "S " + KelmarIdxStream::DebugText(c.GetElement()) + " " +
                std::to_string(c.GetElement()->GetDescriptorCount()) + "\n";
    for (auto c = x.GetDescriptors().GetFirst(); c.HasElement(); c.MoveNext()) {
        const DescriptorPtr d = c.GetElement();
        text += "D " + Text(d->GetSectionID()) + " " + Text(d->GetTermUnitText()) + " t" +
                std::to_string(d->GetTermUnit().GetTermType()) + " " +
                std::to_string(d->GetDocPointerCount()) + " " +
                std::to_string(d->GetReliableDocPointersCount()) + " " + (d->IsInline() ? "inline" : "paged");
        std::vector<std::string> pointers;
        const auto cursor = KelmarIdxStream::CreateDocPointerCursor(index, d, false);
        KelmarIdxStream::DocPointer buffer[64];
        for (int n; (n = cursor->GetNextElements(buffer, 64)) > 0;)
            for (int i = 0; i < n; ++i) {
                const KelmarIdxStream::DocPointer p = buffer[i];
                const int doc = p.DocInfoID, block = p.BlockInfoID, zone = p.ZoneID, at = p.TermAdjacency;
                const int reliable = p.IsReliable;
                pointers.push_back(std::to_string(doc) + ":" + std::to_string(block) + ":" +
                                   std::to_string(zone) + "@" + std::to_string(at) + (reliable ? "" : "?"));
            }
        std::sort(pointers.begin(), pointers.end());
        for (const std::string& p : pointers)
            text += " " + p;
        text += "\n";
    }
    const auto info = [](const KelmarIdxStream::BlockInfoPtr& b) {
        return KelmarIdxStream::DebugText(b) + " pos" + std::to_string(b->GetRelativePos()) + " " +
               Text(b->GetDisplayLabel());
    };
    for (auto c = x.GetBlockInfos()->GetFirst(); c.HasElement(); c.MoveNext())
        text += "B " + info(c.GetElement()) + "\n";
    for (auto c = x.GetDocInfos()->GetFirst(); c.HasElement(); c.MoveNext())
        text += "I " + info(c.GetElement()) + "\n";
    for (auto c = x.GetBlockInfosByID().GetFirst(); c.HasElement(); c.MoveNext())
        text += "BID " + Hex(c.GetElement()) + "\n";
    for (auto c = x.GetDocInfosByID().GetFirst(); c.HasElement(); c.MoveNext())
        text += "IID " + Hex(c.GetElement()) + "\n";
    for (auto c = x.GetZones().GetFirst(); c.HasElement(); c.MoveNext())
        text += "Z " + KelmarIdxStream::DebugText(c.GetElement()) + " " +
                Text(c.GetElement()->GetTagDisplayLabel()) + "\n";
    for (auto c = x.GetZonesByID().GetFirst(); c.HasElement(); c.MoveNext())
        text += "ZID " + Text(c.GetElement()) + "\n";
    for (auto c = x.GetDescriptorsByDocInfoID().GetFirst(); c.HasElement(); c.MoveNext())
        text += "BYDOC " + Hex(c.GetElement()) + "\n";
    return text;
}

// A few hundred documents with child blocks, in two sections without a hierarchical
// delimiter; "abbey" occurs in every document (paged doc pointers), other words repeat
// inside documents and across them.
template <class Add>
void Corpus(const TermFixture& f, std::vector<KelmarDoc::DocumentPtr>& documents, Add add)
{
    static const char16_t* const kWords[] = {u"abbey",  u"charter", u"deed",   u"grant", u"manor",
                                             u"parish", u"rental",  u"survey", u"will",  u"lease"};
    unsigned state = 12345;
    const auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) % 10; };
    for (int n = 1; n <= 300; ++n) {
        const String number(Textura::StringT<char>(std::to_string(n).c_str()));
        const KelmarDoc::DocumentPtr document = f.NewDocument(number.c_str());
        documents.push_back(document);
        int adjacency = 0;
        add(document->GetRootBlock(), u"TI", u"abbey", adjacency++, u"/AKTE/TI");
        for (int w = 0; w < 3; ++w)
            add(document->GetRootBlock(), u"TI", kWords[next()], adjacency++, u"/AKTE/TI");
        add(document->GetRootBlock(), u"CK", kWords[next()], 0, u"/AKTE/CK");
        for (int child = 1; child <= static_cast<int>(n % 3); ++child) {
            const String childNumber(Textura::StringT<char>(std::to_string(child).c_str()));
            const KelmarDoc::BlockPtr block = f.NewChild(document, childNumber.c_str());
            for (int w = 0; w < 2; ++w)
                add(block, u"TI", kWords[next()], w, u"/AKTE/FILE/TI");
        }
    }
}

// The corpus through the bulk storage; the terms at adjacency 4, 9, 14 ... are not
// reliable.
void BulkCorpus(BulkFixture& f, std::vector<KelmarDoc::DocumentPtr>& documents)
{
    Corpus(f, documents,
           [&](const auto& block, const char16_t* section, const char16_t* value, int at,
               const char16_t* path) { f.Add(block, section, value, at, path, at % 5 != 4); });
}

TEST(ExtFileTermStorage, TheBuiltIndexHoldsWhatTheOrdinaryStorageBuilds)
{
    // The ordinary storage over an index in memory.
    TermFixture ordinary;
    std::vector<KelmarDoc::DocumentPtr> kept;
    {
        const auto storage = KelmarIdxStream::CreateIndexTermStorage();
        storage->SetIndex(ordinary.index);
        const Holdwell::RefPtr<Transaction> t(new Transaction(ordinary.index));
        Corpus(ordinary, kept,
               [&](const auto& block, const char16_t* section, const char16_t* value, int at,
                   const char16_t* path) {
                   ordinary.AddTo(*storage, block, section, value, at, path, at % 5 != 4);
               });
        t->Commit();
    }

    BulkFixture f;
    ProgressLog log;
    KelmarIdxStream::ExtFileProgressCallback callback;
    callback.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
    f.storage->SetProgressCallback(callback);
    int total = 0;
    f.Built([&] {
        BulkCorpus(f, kept);
        EXPECT_GT(f.TempFiles(), 4);
        total = f.storage->GetProgressTotal();
    });

    EXPECT_EQ(Digest(f.index.Get()), Digest(ordinary.index.Get()));
    const std::string digest = Digest(f.index.Get());
    const std::size_t abbey = digest.find("D TI abbey t0 ");
    ASSERT_NE(abbey, std::string::npos);
    EXPECT_GE(std::stoi(digest.substr(abbey + 14)), 300);
    EXPECT_NE(digest.find(" paged"), std::string::npos);
    EXPECT_NO_THROW(f.Impl().CheckInvariants());
    // Every descriptor is found by its ID, which the fill gave in key order.
    int previous = 0;
    for (auto c = f.Impl().GetDescriptors().GetFirst(); c.HasElement(); c.MoveNext()) {
        const int id = c.GetElement()->GetID();
        EXPECT_GT(id, previous);
        previous = id;
        const auto found = f.index->FindDescriptorByID(id);
        ASSERT_FALSE(found.IsNull()) << id;
        EXPECT_EQ(Text(found->GetTermUnitText()), Text(c.GetElement()->GetTermUnitText()));
    }
    EXPECT_EQ(f.Impl().GetDescriptorsByID().GetCount(), f.Impl().GetDescriptors().GetCount());
    EXPECT_EQ(f.TempFiles(), 0);

    // The count reaches the total, the steps come in their order.
    EXPECT_EQ(log.last, total);
    std::vector<std::string> steps;
    for (const std::string& report : log.reports) {
        const std::string step = report.substr(0, report.rfind(' '));
        if (steps.empty() || steps.back() != step)
            steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"Sorting document keys...", "Saving document keys...",
                                               "Sorting block keys...", "Saving block keys...",
                                               "Sorting descriptors...", "Saving descriptors...",
                                               "Sorting descriptors by document info...",
                                               "Saving descriptors by document info..."}));
}

// The term inserter hands the bulk storage a value's tokens as text where no word set
// or synonym ring filters them, and each through a copy of the value's source where
// one may (an empty set of stop words): the same index and the same counts either
// way, and the index the ordinary storage builds from the documents. The values hold
// repeated words, words below the bounds (dropped, or kept as positive words) and
// above them (cut), and terms of a section they are also indexed in (SIG's child).
TEST(ExtFileTermStorage, AValuesTokensAsTextGiveWhatTheirSourcesGive)
{
    const char16_t* const kTitles[] = {u"Abbey  Bridge abbey", u"ab Hausgemeinschaft xy Crown Abbey",
                                       u" Dome of the Abbey ", u"Manor", u"ok"};
    const char16_t* const kSignatures[] = {u"A100 b22 A100", u"Z900", u"x1 Longsignature"};
    enum Way
    {
        kAsText,
        kThroughSources,
        kOrdinary
    };
    for (const bool positive : {false, true}) {
        std::string digests[3];
        int counts[3][2] = {};
        for (const Way way : {kAsText, kThroughSources, kOrdinary}) {
            BulkFixture f(1033, "bulkterms.xml");
            TermFixture ordinary(1033, "bulkterms.xml");
            const TermFixture& source = way == kOrdinary ? ordinary : f;
            const KelmarIdxStream::IndexPtr index = way == kOrdinary ? ordinary.index : f.index;
            const KelmarIdxStream::IndexTermInserterPtr inserter =
                way == kOrdinary ? KelmarIdxStream::IndexTermInserter::Create(index)
                                 : KelmarIdxStream::IndexTermInserter::Create(
                                       index, KelmarIdxStream::IndexTermStoragePtr(f.storage));
            if (positive) {
                auto* words = new KelmarDoc::WordSet;
                words->Add(String(u"ab"));
                words->Add(String(u"ok"));
                inserter->SetPositiveWords(KelmarIdxStream::IndexTermInserter::WordSetPtrC(words));
            }
            if (way == kThroughSources)
                inserter->SetStopWords(
                    KelmarIdxStream::IndexTermInserter::WordSetPtrC(new KelmarDoc::WordSet));
            const Holdwell::RefPtr<Transaction> t(new Transaction(index));
            for (int n = 1; n <= 40; ++n) {
                const String number(Textura::StringT<char>(std::to_string(n).c_str()));
                const KelmarDoc::DocumentPtr document = source.NewDocument(number.c_str());
                const KelmarDoc::BlockPtr root = document->GetRootBlock();
                root->SetChildFieldValue(u"TI", kTitles[n % 5]);
                root->SetChildFieldValue(u"HI", kSignatures[n % 3]);
                for (int child = 1; child <= n % 3; ++child) {
                    const String childNumber(Textura::StringT<char>(std::to_string(child).c_str()));
                    source.NewChild(document, childNumber.c_str())
                        ->SetChildFieldValue(u"TI", kTitles[(n + child) % 5]);
                }
                document->GetIndexTerms(KelmarDoc::IIndexTermInserterPtr(inserter));
                counts[way][0] += inserter->GetTermCount();
                counts[way][1] += inserter->GetDocPointerCount();
            }
            if (way != kOrdinary)
                f.storage->BuildIndex();
            t->Commit();
            digests[way] = Digest(index.Get());
            EXPECT_EQ(f.TempFiles(), 0);
        }
        EXPECT_NE(digests[kAsText].find("D TI Hausgeme"), std::string::npos) << positive;
        EXPECT_NE(digests[kAsText].find("D SIG A100 "), std::string::npos) << positive;
        EXPECT_NE(digests[kAsText].find("D SIG_Hidden A100 "), std::string::npos) << positive;
        EXPECT_EQ(digests[kAsText].find("D TI ab ") != std::string::npos, positive);
        EXPECT_EQ(digests[kAsText], digests[kThroughSources]) << positive;
        EXPECT_EQ(digests[kAsText], digests[kOrdinary]) << positive;
        for (const Way way : {kThroughSources, kOrdinary}) {
            EXPECT_EQ(counts[kAsText][0], counts[way][0]) << positive << way;
            EXPECT_EQ(counts[kAsText][1], counts[way][1]) << positive << way;
        }
    }
}

// The word sets are asked again for every token: a stop word set that a listener of
// the progress puts in place while a value is read filters the tokens after it, as
// where every token goes through a copy of the source.
TEST(ExtFileTermStorage, AStopWordSetPutInPlaceWhileAValueIsReadFiltersTheTokensAfterIt)
{
    using KelmarIdxStream::IndexTermInserter;
    struct Setter
    {
        IndexTermInserter* inserter = nullptr;
        IndexTermInserter::WordSetPtrC words;
        void OnDocPointers(IndexTermInserter*, std::int32_t) { inserter->SetStopWords(words); }
    };
    std::u16string value;
    for (int i = 0; i < 600; ++i)
        value += i % 2 ? u"bridge " : u"abbey ";
    std::string digests[2];
    int counts[2] = {};
    for (const bool throughSources : {false, true}) {
        BulkFixture f;
        const KelmarIdxStream::IndexTermInserterPtr inserter =
            IndexTermInserter::Create(f.index, KelmarIdxStream::IndexTermStoragePtr(f.storage));
        if (throughSources)
            inserter->SetStopWords(IndexTermInserter::WordSetPtrC(new KelmarDoc::WordSet));
        auto* stop = new KelmarDoc::WordSet;
        stop->Add(String(u"bridge"));
        Setter setter{inserter.Get(), IndexTermInserter::WordSetPtrC(stop)};
        inserter->OnDocPointerProgress.Bind<Setter, &Setter::OnDocPointers>(&setter);
        f.document->GetRootBlock()->SetChildFieldValue(u"TI", value.c_str());
        f.Built([&] { f.document->GetIndexTerms(KelmarDoc::IIndexTermInserterPtr(inserter)); });
        digests[throughSources] = Digest(f.index.Get());
        counts[throughSources] = inserter->GetTermCount();
    }
    EXPECT_EQ(counts[0], 550);
    EXPECT_EQ(counts[1], 550);
    EXPECT_EQ(digests[0], digests[1]);
}

// Without a callback nothing can abort the build, and the entries by document are
// appended while the descriptors are filled; with one, after them.
// Documents of some two hundred words each, in no order and many twice, from 700
// words: each document holds more than a hundred terms, whose ranks pass 256. A few
// words more begin alike for all but their last letters, one begins another.
template <class Add>
void WideCorpus(const TermFixture& f, std::vector<KelmarDoc::DocumentPtr>& documents, Add add)
{
    static const char16_t* const kAlike[] = {u"pastoral", u"pastoras", u"pastora", u"pastorab"};
    unsigned state = 54321;
    const auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) % 700; };
    for (int n = 1; n <= 40; ++n) {
        const String number(Textura::StringT<char>(std::to_string(n).c_str()));
        const KelmarDoc::DocumentPtr document = f.NewDocument(number.c_str());
        documents.push_back(document);
        for (int w = 0; w < 4; ++w)
            add(document->GetRootBlock(), u"TI", kAlike[(n + w) % 4], 200 + w, u"/AKTE/TI");
        for (int w = 0; w < 200; ++w) {
            const unsigned k = next();
            const char16_t word[] = {u'w', static_cast<char16_t>(u'a' + k % 26),
                                     static_cast<char16_t>(u'a' + k / 26 % 26),
                                     static_cast<char16_t>(u'a' + k / 676), 0};
            add(document->GetRootBlock(), u"TI", word, w, u"/AKTE/TI");
        }
    }
}

// The entries by document appended beside the descriptor fill (no callback) order
// each document's terms themselves; after the fill they come from it. Both ways give
// one index, for documents of a few terms and of hundreds, and beside the fill every
// entry becomes a record in the order it comes (no entry needs a place found). The
// descriptors are numbered in the order the build ranked their keys: their IDs rise
// along the list.
TEST(ExtFileTermStorage, TheIndexIsTheSameWhetherTheEntriesByDocumentComeBesideTheDescriptorsOrAfter)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "hundreds of terms a document" : "a few terms a document");
        std::vector<KelmarDoc::DocumentPtr> kept;
        std::string digests[2];
        int counts[2] = {};
        for (const bool callback : {false, true}) {
            BulkFixture f;
            ProgressLog log;
            if (callback) {
                KelmarIdxStream::ExtFileProgressCallback bound;
                bound.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
                f.storage->SetProgressCallback(bound);
            }
            const auto add = [&](const auto& block, const char16_t* section, const char16_t* value, int at,
                                 const char16_t* path) {
                f.Add(block, section, value, at, path, at % 5 != 4);
            };
            f.Built([&] {
                if (wide)
                    WideCorpus(f, kept, add);
                else
                    Corpus(f, kept, add);
            });
            digests[callback] = Digest(f.index.Get());
            counts[callback] = f.storage->GetProgressCount();
            EXPECT_NO_THROW(f.Impl().CheckInvariants()) << callback;
            EXPECT_EQ(f.TempFiles(), 0) << callback;
            const auto& byDocument = f.Impl().GetDescriptorsByDocInfoID();
            if (!callback) {
                EXPECT_EQ(byDocument.GetRecordAppendCount_(), byDocument.GetCount());
            }
            int previous = 0;
            for (auto c = f.Impl().GetDescriptors().GetFirst(); c.HasElement(); c.MoveNext()) {
                EXPECT_GT(c.GetElement()->GetID(), previous);
                previous = c.GetElement()->GetID();
            }
        }
        EXPECT_NE(digests[0].find("BYDOC "), std::string::npos);
        EXPECT_EQ(digests[0], digests[1]);
        EXPECT_EQ(counts[0], counts[1]);
    }
}

// Where nothing can abort the build (no callback), the pages of doc pointers the fill
// stores let go of their memory once written ahead of the commit; with a callback they
// stay. The notes of the descriptors let go of theirs as the build counts them out
// and stores them. Both ways, and a build from records made before it (neither
// notes nor pages let go), commit the same lists, byte for byte but their time
// stamps, and the same index, read back alike once opened again. Eight words in long
// texts give a few MB of pages, enough to be let go.
TEST(ExtFileTermStorage, NotesAndDocPointerPagesLetGoBeforeTheCommitLeaveTheFilesOfABuildThatKeptThem)
{
    enum Way
    {
        wLetGo,
        wCallback,
        wRecordsMade,
        wCount
    };
    const char* const lists[] = {"Descriptors", "DescriptorsByID", "DescriptorsByDocInfoID", "DocPointers"};
    std::string digests[wCount];
    std::string files[wCount];
    std::size_t released[wCount] = {};
    for (const Way way : {wLetGo, wCallback, wRecordsMade}) {
        SCOPED_TRACE(way == wLetGo ? "let go" : way == wCallback ? "callback" : "records made");
        BulkFixture f;
        ProgressLog log;
        if (way == wCallback) {
            KelmarIdxStream::ExtFileProgressCallback bound;
            bound.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
            f.storage->SetProgressCallback(bound);
        }
        static const char16_t* const kWords[] = {u"abbey", u"charter", u"deed",   u"grant",
                                                 u"manor", u"parish",  u"rental", u"survey"};
        std::vector<KelmarDoc::DocumentPtr> kept;
        {
            const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
            for (int n = 1; n <= 80; ++n) {
                const String number(Textura::StringT<char>(std::to_string(n).c_str()));
                const KelmarDoc::DocumentPtr document = f.NewDocument(number.c_str());
                kept.push_back(document);
                for (int w = 0; w < 2000; ++w)
                    f.Add(document->GetRootBlock(), u"TI", kWords[(w * 7 + n) % 8], w);
            }
            if (way == wRecordsMade)
                f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptors);
            f.storage->BuildIndex();
            released[way] = f.Impl().GetDocPointerStorage().GetReleasedBytes_();
            t->Commit();
        }
        digests[way] = Digest(f.index.Get());
        const KelmarIdxStream::IndexPtr reopened = f.index->Reopen();
        EXPECT_EQ(Digest(reopened.Get()), digests[way]);
        reopened->Close();
        for (const char* list : lists) {
            const std::string bytes = KelmarTest::ReadFile(f.folder.Path(std::string("Bulk.") + list));
            ASSERT_GT(bytes.size(), 9u);
            files[way] += bytes.substr(0, 1) + bytes.substr(9);
        }
    }
    EXPECT_GT(released[wLetGo], std::size_t{1} << 20);
    EXPECT_EQ(0u, released[wCallback]);
    EXPECT_EQ(0u, released[wRecordsMade]);
    EXPECT_GT(files[wLetGo].size(), std::size_t{2} << 20);
    for (const Way way : {wCallback, wRecordsMade}) {
        EXPECT_EQ(digests[wLetGo], digests[way]) << way;
        EXPECT_TRUE(files[wLetGo] == files[way]) << way;
    }
}

// Sixty documents of forty terms from thirty words, so that every word has notes in
// many sorted runs of a small buffer; with `backwards`, every third document gives
// its terms at falling adjacencies, whose notes do not come in the order of their
// records.
void SpillCorpus(BulkFixture& f, std::vector<KelmarDoc::DocumentPtr>& documents, bool backwards)
{
    unsigned state = 777;
    const auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) % 30; };
    for (int n = 1; n <= 60; ++n) {
        const String number(Textura::StringT<char>(std::to_string(n).c_str()));
        const KelmarDoc::DocumentPtr document = f.NewDocument(number.c_str());
        documents.push_back(document);
        for (int w = 0; w < 40; ++w) {
            const unsigned k = next();
            const char16_t word[] = {u'v', static_cast<char16_t>(u'a' + k % 26),
                                     static_cast<char16_t>(u'a' + k / 26), 0};
            const int at = backwards && n % 3 == 0 ? 40 - w : w;
            f.Add(document->GetRootBlock(), u"TI", word, at, u"/AKTE/TI", at % 7 != 3);
        }
    }
}

// The term storage setting bounds the descriptor notes in memory: a small one spills
// them as many sorted runs, each word's notes in most of them, which the build merges
// back. Whether the notes came in the order of their records or not, a build that
// spills and one whose spilled notes become records commit the lists of a build that
// never spills, byte for byte but their time stamps, with the same progress, and leave
// no temporary file.
TEST(ExtFileTermStorage, NotesSpilledAsSortedRunsBuildTheFilesOfABuildThatKeptThemInMemory)
{
    enum Way
    {
        wInMemory,
        wSpilled,
        wSpilledMadeRecords,
        wCount
    };
    const char* const lists[] = {"Descriptors", "DescriptorsByID", "DescriptorsByDocInfoID", "DocPointers"};
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "notes out of order" : "notes in order");
        std::string digests[wCount];
        std::string files[wCount];
        int progress[wCount] = {};
        for (const Way way : {wInMemory, wSpilled, wSpilledMadeRecords}) {
            SCOPED_TRACE(way);
            BulkFixture f;
            EXPECT_EQ(f.storage->GetBufferBytes(), KelmarIdxStream::IExtFileTermStorage::kDefaultBufferBytes);
            if (way != wInMemory)
                f.storage->SetBufferBytes(4096);
            std::vector<KelmarDoc::DocumentPtr> kept;
            {
                const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
                SpillCorpus(f, kept, backwards);
                if (way == wInMemory)
                    EXPECT_EQ(f.storage->GetSpilledNoteRuns(), 0u);
                else
                    EXPECT_GT(f.storage->GetSpilledNoteRuns(), 10u);
                if (way == wSpilledMadeRecords)
                    f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptors);
                f.storage->BuildIndex();
                t->Commit();
            }
            EXPECT_EQ(f.TempFiles(), 0);
            EXPECT_NO_THROW(f.Impl().CheckInvariants());
            digests[way] = Digest(f.index.Get());
            progress[way] = f.storage->GetProgressCount();
            f.index->Close();
            for (const char* list : lists) {
                const std::string bytes = KelmarTest::ReadFile(f.folder.Path(std::string("Bulk.") + list));
                ASSERT_GT(bytes.size(), 9u);
                files[way] += bytes.substr(0, 1) + bytes.substr(9);
            }
        }
        EXPECT_NE(digests[wInMemory].find("BYDOC "), std::string::npos);
        for (const Way way : {wSpilled, wSpilledMadeRecords}) {
            EXPECT_EQ(digests[wInMemory], digests[way]) << way;
            EXPECT_TRUE(files[wInMemory] == files[way]) << way;
            EXPECT_EQ(progress[wInMemory], progress[way]) << way;
        }
    }
    // The least setting stands for any smaller one.
    BulkFixture f;
    f.storage->SetBufferBytes(1);
    EXPECT_EQ(f.storage->GetBufferBytes(), KelmarIdxStream::IExtFileTermStorage::kLeastBufferBytes);
}

// A large term's doc pointers are stored into its page chain a slice of whole pages at
// a time (a slice is one page under a setting of 1 MiB and less): a build whose two
// large words cross several slices, one ending on a page's end and one inside a page,
// commits the lists of a build that stores each word at once, byte for byte but their
// time stamps, whether its notes stay in memory or spill, and so does a build whose
// notes became records.
TEST(ExtFileTermStorage, ALargeTermStoredInSlicesBuildsTheFilesOfOneStore)
{
    struct Case
    {
        const char* name;
        std::int64_t bufferBytes;
        bool madeRecords;
        std::size_t slices;
        bool spills;
    };
    const Case cases[] = {
        {"one store", KelmarIdxStream::IExtFileTermStorage::kDefaultBufferBytes, false, 0, false},
        {"slices, notes in memory", std::int64_t{1} << 20, false, 6, false},
        {"slices, notes spilled", 4096, false, 6, true},
        {"notes made records", 4096, true, 0, true},
    };
    const char* const lists[] = {"Descriptors", "DescriptorsByID", "DescriptorsByDocInfoID", "DocPointers"};
    std::string digest, files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BulkFixture f;
        f.storage->SetBufferBytes(c.bufferBytes);
        std::vector<KelmarDoc::DocumentPtr> kept;
        {
            const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
            // "vbig" 40 x 100 = 4,000 times (four whole pages), "vbag" 3,456 times.
            for (int n = 1; n <= 40; ++n) {
                const String number(Textura::StringT<char>(std::to_string(n).c_str()));
                const KelmarDoc::DocumentPtr document = f.NewDocument(number.c_str());
                kept.push_back(document);
                const int bags = n <= 16 ? 87 : 86;
                for (int w = 0; w < 100; ++w) {
                    f.Add(document->GetRootBlock(), u"TI", u"vbig", 2 * w, u"/AKTE/TI", w % 5 != 2);
                    if (w < bags)
                        f.Add(document->GetRootBlock(), u"TI", u"vbag", 2 * w + 1, u"/AKTE/TI", true);
                    if (w % 25 == 0)
                        f.Add(document->GetRootBlock(), u"TI", n % 2 ? u"vodd" : u"veven", 2 * w + 1);
                }
            }
            EXPECT_EQ(f.storage->GetSpilledNoteRuns() > 0, c.spills);
            if (c.madeRecords)
                f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptors);
            f.storage->BuildIndex();
            t->Commit();
        }
        EXPECT_EQ(f.storage->GetStoredSlices(), c.slices);
        EXPECT_EQ(f.TempFiles(), 0);
        EXPECT_NO_THROW(f.Impl().CheckInvariants());
        EXPECT_EQ(f.Impl().GetDocPointerCount(), 4000 + 3456 + 160);
        const std::string built = Digest(f.index.Get());
        f.index->Close();
        std::string bytes;
        for (const char* list : lists) {
            const std::string file = KelmarTest::ReadFile(f.folder.Path(std::string("Bulk.") + list));
            ASSERT_GT(file.size(), 9u);
            bytes += file.substr(0, 1) + file.substr(9);
        }
        if (digest.empty()) {
            digest = built;
            files = bytes;
            continue;
        }
        EXPECT_EQ(built, digest);
        EXPECT_TRUE(bytes == files);
    }
}

std::vector<std::string> ByDocumentLines(const std::string& digest);

// A sorted run of notes whose file cannot be made is raised by the term that filled
// the buffer, naming the folder; the rollback leaves the index as it was, the storage
// let go leaves no temporary file, and a build made again holds what one build holds.
TEST(ExtFileTermStorage, ASortedRunOfNotesThatCannotBeWrittenIsRaisedAndItsRollbackLeavesNothing)
{
    std::vector<KelmarDoc::DocumentPtr> kept;
    BulkFixture once;
    once.Built([&] { SpillCorpus(once, kept, false); });
    const std::string digest = Digest(once.index.Get());

    BulkFixture f;
    const std::string empty = Digest(f.index.Get());
    f.storage->SetBufferBytes(4096);
    ExtFileTermStorage::SetNoteSpillFailForTests(3);
    const std::string raised = KelmarTest::RaisedText([&] {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        SpillCorpus(f, kept, false);
        f.storage->BuildIndex();
        t->Commit();
    });
    ExtFileTermStorage::SetNoteSpillFailForTests(0);
    EXPECT_NE(raised.find("the descriptor notes could not be written to a sorted run in the folder"),
              std::string::npos)
        << raised;
    EXPECT_NE(raised.find("no-such-folder"), std::string::npos) << raised;
    EXPECT_EQ(Digest(f.index.Get()), empty);
    f.storage = StoragePtr(new Holdwell::UnknownImplT<ExtFileTermStorage>());
    EXPECT_EQ(f.TempFiles(), 0);
    f.storage->SetIndex(f.index);
    f.storage->SetBufferBytes(4096);
    f.Built([&] { SpillCorpus(f, kept, false); });
    EXPECT_EQ(ByDocumentLines(Digest(f.index.Get())).size(), ByDocumentLines(digest).size());
    EXPECT_EQ(f.Impl().GetDescriptors().GetCount(), once.Impl().GetDescriptors().GetCount());
    EXPECT_EQ(f.Impl().GetDocPointerCount(), once.Impl().GetDocPointerCount());
    EXPECT_NO_THROW(f.Impl().CheckInvariants());
}

// The entries by document go to their file ahead of the commit, while the build goes
// on: the committed index reads them back once opened again. A second build that is
// rolled back, or whose commit fails, gives every file it grew its length from before
// the build back, and the index holds what it held.
TEST(ExtFileTermStorage, EntriesByDocumentWrittenAheadCountOnlyWithTheirCommit)
{
    std::vector<KelmarDoc::DocumentPtr> kept;
    BulkFixture f;
    const auto corpus = [&] { BulkCorpus(f, kept); };
    const std::filesystem::path byDocument = f.folder.Path("Bulk.DescriptorsByDocInfoID");
    const char* const aheadLists[] = {"DescriptorsByDocInfoID", "DescriptorsByID", "BlockInfos",
                                      "BlockInfosByID",         "DocInfos",        "DocInfosByID"};
    const auto sizes = [&] {
        std::vector<std::uintmax_t> result;
        for (const char* list : aheadLists)
            result.push_back(std::filesystem::file_size(f.folder.Path(std::string("Bulk.") + list)));
        return result;
    };
    const auto built = std::filesystem::file_size(byDocument);
    f.Built(corpus);
    const std::string digest = Digest(f.index.Get());
    const auto size = std::filesystem::file_size(byDocument);
    const std::vector<std::uintmax_t> committed = sizes();
    EXPECT_GT(size, built);
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "failed commit" : "rollback");
        {
            const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
            corpus();
            f.storage->BuildIndex();
            EXPECT_GT(std::filesystem::file_size(byDocument), size);
            if (commit) {
                KelmarIdxStream::Private::SetCommitFailForTests(
                    KelmarIdxStream::Private::GetCommitWriteCount() + 1);
                EXPECT_NE("<nothing raised>", RaisedText([&] { t->Commit(); }));
                KelmarIdxStream::Private::SetCommitFailForTests(0);
            } else {
                t->Rollback();
            }
        }
        EXPECT_EQ(std::filesystem::file_size(byDocument), size);
        EXPECT_EQ(sizes(), committed);
        EXPECT_EQ(Digest(f.index.Get()), digest);
    }
    const KelmarIdxStream::IndexPtr reopened = f.index->Reopen();
    EXPECT_EQ(Digest(reopened.Get()), digest);
    EXPECT_NO_THROW(reopened->GetImpl().CheckInvariants());
}

// The digest's entries by document, in the list's order.
std::vector<std::string> ByDocumentLines(const std::string& digest)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = digest.find("BYDOC ", at)) != std::string::npos) {
        const std::size_t end = digest.find('\n', at);
        lines.push_back(digest.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Inside a transaction and without a callback, the entries by document of every
// document but the last go to the list while the terms still come, and the build
// then gives the index a build with a callback gives, with the same progress. A
// commit before the build waits for them: it holds the entries of every document
// but the last, in order and read back alike, and the build in a transaction of its
// own completes the index, read back alike. A rollback before the build drops them with the rest.
TEST(ExtFileTermStorage, EntriesOfFinishedDocumentsGoWhileTermsComeAndACommitOrRollbackWaitsForThem)
{
    std::vector<KelmarDoc::DocumentPtr> kept;
    BulkFixture reference;
    ProgressLog log;
    KelmarIdxStream::ExtFileProgressCallback callback;
    callback.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
    reference.storage->SetProgressCallback(callback);
    reference.Built([&] {
        BulkCorpus(reference, kept);
        EXPECT_EQ(reference.storage->GetStreamedByDocInfo(), 0u);
    });
    const std::string digest = Digest(reference.index.Get());
    const std::vector<std::string> entries = ByDocumentLines(digest);
    ASSERT_GT(entries.size(), 300u);

    {
        BulkFixture f;
        f.Built([&] {
            BulkCorpus(f, kept);
            // Every record but those of the last document (five terms at most).
            const std::size_t streamed = f.storage->GetStreamedByDocInfo();
            const auto records = static_cast<std::size_t>(
                f.storage->GetRecordCount(ExtFileTermStorage::rkDescriptorsByDocInfo));
            EXPECT_LT(streamed, records);
            EXPECT_GE(streamed + 5, records);
        });
        EXPECT_EQ(Digest(f.index.Get()), digest);
        EXPECT_EQ(f.storage->GetProgressCount(), reference.storage->GetProgressCount());
        EXPECT_NO_THROW(f.Impl().CheckInvariants());
        EXPECT_EQ(f.TempFiles(), 0);
        EXPECT_EQ(Digest(f.index->Reopen().Get()), digest);
    }

    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit before the build" : "rollback before the build");
        BulkFixture f;
        const std::string empty = Digest(f.index.Get());
        {
            const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
            BulkCorpus(f, kept);
            ASSERT_GT(f.storage->GetStreamedByDocInfo(), 0u);
            if (commit)
                t->Commit();
            else
                t->Rollback();
        }
        if (!commit) {
            EXPECT_EQ(Digest(f.index.Get()), empty);
            continue;
        }
        const std::vector<std::string> committed = ByDocumentLines(Digest(f.index.Get()));
        ASSERT_LT(committed.size(), entries.size());
        EXPECT_GE(committed.size() + 5, entries.size());
        EXPECT_TRUE(std::equal(committed.begin(), committed.end(), entries.begin()));
        f.Built([] {});
        EXPECT_EQ(Digest(f.index.Get()), digest);
        EXPECT_NO_THROW(f.Impl().CheckInvariants());
        EXPECT_EQ(f.TempFiles(), 0);
        EXPECT_EQ(Digest(f.index->Reopen().Get()), digest);
    }
}

// Pulses of the transaction while the terms come, as a long build makes them, wait
// for the entries the appending thread has in hand, as a commit does, and leave it
// nothing to append while they write the lists out: a pulse after the terms holds
// the entries of every document but the last, in order, and the build then commits
// the index a build without pulses commits, read back alike.
TEST(ExtFileTermStorage, PulsesWhileTermsComeWaitForTheEntriesOfFinishedDocuments)
{
    std::vector<KelmarDoc::DocumentPtr> kept;
    BulkFixture once;
    once.Built([&] { BulkCorpus(once, kept); });
    const std::string digest = Digest(once.index.Get());
    const std::vector<std::string> entries = ByDocumentLines(digest);

    BulkFixture f;
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        int terms = 0;
        Corpus(f, kept,
               [&](const auto& block, const char16_t* section, const char16_t* value, int at,
                   const char16_t* path) {
                   f.Add(block, section, value, at, path, at % 5 != 4);
                   if (++terms % 40 == 0)
                       t->Pulse();
               });
        ASSERT_GT(f.storage->GetStreamedByDocInfo(), 0u);
        t->Pulse();
        const std::vector<std::string> pulsed = ByDocumentLines(Digest(f.index.Get()));
        EXPECT_GE(pulsed.size() + 5, entries.size());
        EXPECT_TRUE(pulsed.size() <= entries.size() &&
                    std::equal(pulsed.begin(), pulsed.end(), entries.begin()));
        f.storage->BuildIndex();
        t->Commit();
    }
    EXPECT_EQ(Digest(f.index.Get()), digest);
    EXPECT_NO_THROW(f.Impl().CheckInvariants());
    EXPECT_EQ(Digest(f.index->Reopen().Get()), digest);
}

// The thread that appends the entries of finished documents fails at the first
// document, or at a later one: the failure is raised on the indexing thread (by a
// later term, the build or the commit), the transaction rolled back leaves the index
// as it was, the storage let go leaves no record file, and a build made again holds
// the entries and descriptors one build holds.
TEST(ExtFileTermStorage, AFailedAppendOfFinishedDocumentsIsRaisedAndItsRollbackLeavesNothing)
{
    std::vector<KelmarDoc::DocumentPtr> kept;
    BulkFixture once;
    once.Built([&] { BulkCorpus(once, kept); });
    const std::string digest = Digest(once.index.Get());

    BulkFixture f;
    const std::string empty = Digest(f.index.Get());
    for (const int failAt : {1, 120}) {
        SCOPED_TRACE(failAt);
        ExtFileTermStorage::SetByDocInfoAppendFailForTests(failAt);
        const std::string raised = KelmarTest::RaisedText([&] {
            const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
            BulkCorpus(f, kept);
            f.storage->BuildIndex();
            t->Commit();
        });
        ExtFileTermStorage::SetByDocInfoAppendFailForTests(0);
        EXPECT_NE(raised.find("the entries by document could not be appended"), std::string::npos) << raised;
        EXPECT_EQ(Digest(f.index.Get()), empty);
        f.storage = StoragePtr(new Holdwell::UnknownImplT<ExtFileTermStorage>());
        f.storage->SetIndex(f.index);
        EXPECT_EQ(f.TempFiles(), 0);
    }
    // The IDs a transaction rolled back took are not given again.
    f.Built([&] { BulkCorpus(f, kept); });
    EXPECT_EQ(ByDocumentLines(Digest(f.index.Get())).size(), ByDocumentLines(digest).size());
    EXPECT_EQ(f.Impl().GetDescriptors().GetCount(), once.Impl().GetDescriptors().GetCount());
    EXPECT_NO_THROW(f.Impl().CheckInvariants());
}

// A callback set once the terms have come (the entries of finished documents went
// already) aborts the build in each of its steps after the document keys: the build
// ends with no record file left, and the rollback leaves the index as it was.
TEST(ExtFileTermStorage, AnAbortAfterEntriesWentWhileTermsCameLeavesNothingOnceRolledBack)
{
    std::vector<KelmarDoc::DocumentPtr> kept;
    for (const char* step :
         {"Sorting block keys...", "Saving descriptors...", "Saving descriptors by document info..."}) {
        SCOPED_TRACE(step);
        BulkFixture f;
        const std::string empty = Digest(f.index.Get());
        ProgressLog log;
        log.abortAt = step;
        {
            const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
            BulkCorpus(f, kept);
            ASSERT_GT(f.storage->GetStreamedByDocInfo(), 0u);
            KelmarIdxStream::ExtFileProgressCallback callback;
            callback.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
            f.storage->SetProgressCallback(callback);
            f.storage->BuildIndex();
            EXPECT_TRUE(f.storage->IsAborted());
            EXPECT_EQ(f.TempFiles(), 0);
            t->Rollback();
        }
        EXPECT_EQ(Digest(f.index.Get()), empty);
    }
}

// Inside a transaction the fill stores each new descriptor's doc pointers as it
// stores the descriptor, their pages waiting in the doc pointer file's transaction: a
// first build rolled back leaves that file and the index as they were, and the build
// made again commits what a single build commits, read back alike once reopened.
TEST(ExtFileTermStorage, DocPointersOfABuildRolledBackLeaveNothing)
{
    std::vector<KelmarDoc::DocumentPtr> kept;
    BulkFixture once;
    once.Built([&] { BulkCorpus(once, kept); });
    const std::string digest = Digest(once.index.Get());
    ASSERT_NE(digest.find(" paged"), std::string::npos);

    BulkFixture f;
    const std::filesystem::path docPointers = f.folder.Path("Bulk.DocPointers");
    const std::string empty = Digest(f.index.Get());
    const auto size = std::filesystem::file_size(docPointers);
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        BulkCorpus(f, kept);
        f.storage->BuildIndex();
        t->Rollback();
    }
    EXPECT_EQ(std::filesystem::file_size(docPointers), size);
    EXPECT_EQ(Digest(f.index.Get()), empty);
    f.storage = StoragePtr(new Holdwell::UnknownImplT<ExtFileTermStorage>());
    f.storage->SetIndex(f.index);
    f.Built([&] { BulkCorpus(f, kept); });
    EXPECT_EQ(Digest(f.index.Get()), digest);
    EXPECT_NO_THROW(f.Impl().CheckInvariants());
    const KelmarIdxStream::IndexPtr reopened = f.index->Reopen();
    EXPECT_EQ(Digest(reopened.Get()), digest);
}

// The table of terms is asked with the text's hash, made once for several tables.
TEST(ExtFileTermStorage, TheTableOfTermsFindsByTheTextsHashAsByTheText)
{
    using Table = KelmarIdxStream::FlatTableT<char16_t, int>;
    Table table;
    const std::u16string_view texts[] = {u"a", u"abbey", u"abbeys", u"charterhouse", u"charterhousE"};
    for (const auto text : texts) {
        // Fetching ahead reads nothing that is not there, in a table empty or not.
        table.PrefetchSlot(Table::HashOf(text));
        table.PrefetchEntry(Table::HashOf(text));
        EXPECT_EQ(table.Find(text, Table::HashOf(text)), nullptr);
    }
    for (std::size_t i = 0; i < std::size(texts); ++i)
        table.Add(texts[i], static_cast<int>(i), Table::HashOf(texts[i]));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        ASSERT_NE(table.Find(texts[i]), nullptr) << i;
        EXPECT_EQ(table.Find(texts[i], Table::HashOf(texts[i])), table.Find(texts[i])) << i;
        EXPECT_EQ(*table.Find(texts[i]), static_cast<int>(i));
    }
    EXPECT_EQ(*table.Add(texts[1], 99), 1);
    EXPECT_EQ(table.Count(), std::size(texts));
}

// ---- progress ----

TEST(ExtFileTermStorage, TheProgressTotalSumsTwiceTheRecordsLessTheRemainderPerKind)
{
    struct Case
    {
        int records[4];
        int files[4];
        int total;
    };
    const Case cases[] = {
        {{3, 7, 10, 9}, {1, 2, 3, 3}, 56},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {{2, 2, 5, 5}, {0, 1, 1, 1}, 0}, // no document-key file: nothing to report
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtFileTermStorage::ProgressTotal(c.records, c.files), c.total);
}

TEST(ExtFileTermStorage, AnAbortDuringTheDescriptorSortSkipsTheRestAndStillCleansUp)
{
    BulkFixture f;
    EXPECT_TRUE(f.storage->GetProgressCallback().IsEmpty());
    ProgressLog log;
    log.abortAt = "Sorting descriptors...";
    KelmarIdxStream::ExtFileProgressCallback callback;
    callback.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
    f.storage->SetProgressCallback(callback);
    // The callback read back is the one set.
    bool probeAborted = false;
    f.storage->GetProgressCallback()(String(u"probe"), 0, probeAborted);
    ASSERT_EQ(log.reports, std::vector<std::string>{"probe 0"});
    log.reports.clear();

    f.Built([&] {
        f.Add(u"TI", u"Abbey");
        f.Add(u"TI", u"Charter", 1);
    });
    EXPECT_TRUE(f.storage->IsAborted());
    // Two terms of other key lengths lie in two files: a report of one record each.
    EXPECT_EQ(log.reports.back(), "Sorting descriptors... 5");
    EXPECT_EQ(f.Impl().GetDocInfos()->GetCount(), 1);
    EXPECT_EQ(f.Impl().GetBlockInfos()->GetCount(), 1);
    EXPECT_EQ(f.Impl().GetDescriptors().GetCount(), 0);
    EXPECT_EQ(f.Impl().GetDescriptorsByDocInfoID().GetCount(), 0);
    // The sections are stored, and those left without descriptors are not written.
    EXPECT_EQ(f.Impl().GetSections().GetCount(), 0);
    EXPECT_EQ(f.TempFiles(), 0);
}

TEST(ExtFileTermStorage, ASortThatFailsIsRaisedOnceEveryOtherSortEndedAndNoFileStays)
{
    BulkFixture f;
    const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
    for (const char16_t* term : {u"Abbey", u"Charter", u"Dom", u"Erker", u"Gatehouse"})
        f.Add(u"TI", term);
    const auto files = f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptors);
    ASSERT_GT(files.Count(), 2);
    // The file goes while the storage still holds it: its sort finds no input.
    std::filesystem::remove(Text(files[1].name));
    EXPECT_NE(KelmarTest::RaisedText([&] { f.storage->BuildIndex(); }), "<nothing raised>");
    // The descriptors' files and the sorters' work files are gone; the next kind's
    // files go with the storage.
    EXPECT_EQ(f.TempFiles(), f.storage->GetRunFiles(ExtFileTermStorage::rkDescriptorsByDocInfo).Count());
    f.storage = StoragePtr();
    EXPECT_EQ(f.TempFiles(), 0);
}

TEST(ExtFileTermStorage, AnEmptyCallbackReportsNothingWhileTheCountGrows)
{
    BulkFixture f;
    f.storage->SetProgressCallback({});
    int total = 0;
    f.Built([&] {
        f.Add(u"TI", u"Abbey");
        total = f.storage->GetProgressTotal();
    });
    EXPECT_EQ(total, 8);
    EXPECT_EQ(f.storage->GetProgressCount(), total);
    EXPECT_FALSE(f.storage->IsAborted());
}

TEST(ExtFileTermStorage, ASecondBuildCountsOnlyItsOwnRecords)
{
    BulkFixture f;
    ProgressLog log;
    KelmarIdxStream::ExtFileProgressCallback callback;
    callback.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
    f.storage->SetProgressCallback(callback);
    const KelmarDoc::DocumentPtr second = f.NewDocument(u"2");
    const KelmarDoc::DocumentPtr third = f.NewDocument(u"3");
    // One record of each kind in the first build, two in the second.
    const std::vector<std::vector<std::pair<KelmarDoc::DocumentPtr, const char16_t*>>> builds = {
        {{f.document, u"Abbey"}}, {{second, u"Charter"}, {third, u"Dom"}}};
    const int totals[] = {8, 16};
    for (std::size_t b = 0; b < builds.size(); ++b) {
        log.reports.clear();
        int total = 0;
        f.Built([&] {
            for (const auto& [document, term] : builds[b])
                f.Add(document->GetRootBlock(), u"TI", term);
            total = f.storage->GetProgressTotal();
        });
        EXPECT_EQ(total, totals[b]) << b;
        EXPECT_EQ(log.last, total) << b;
        for (int kind = 0; kind < ExtFileTermStorage::rkCount; ++kind)
            EXPECT_EQ(f.storage->GetRecordCount(static_cast<ExtFileTermStorage::RunKindEnum>(kind)),
                      static_cast<int>(builds[b].size()))
                << b << " " << kind;
    }
    EXPECT_EQ(f.TempFiles(), 0);
}

// A second build into the same index gives what one build of all the terms gives,
// the section's count too: its terms following the first build's in key order, one
// met in both builds (whose descriptor keeps the first build's doc pointers) and one
// below every term of the first.
TEST(ExtFileTermStorage, TwoBuildsGiveWhatOneBuildOfTheirTermsGives)
{
    const auto build = [](BulkFixture& f, const std::vector<std::vector<const char16_t*>>& builds) {
        std::vector<KelmarDoc::DocumentPtr> documents;
        for (const auto& terms : builds)
            f.Built([&] {
                for (const char16_t* term : terms) {
                    const auto number = std::to_string(documents.size() + 1);
                    documents.push_back(
                        f.NewDocument(String(Textura::StringT<char>(number.c_str())).c_str()));
                    f.Add(documents.back()->GetRootBlock(), u"TI", term);
                }
            });
    };
    struct Case
    {
        std::vector<const char16_t*> first, second;
        const char* count;
    };
    const Case cases[] = {{{u"Abbey"}, {u"Charter", u"Dom"}, " 3\nD"},
                          {{u"Abbey", u"Charter"}, {u"Abbey", u"Dom"}, " 3\nD"},
                          {{u"Charter"}, {u"Abbey", u"Charter"}, " 2\nD"}};
    for (const Case& c : cases) {
        BulkFixture two;
        build(two, {c.first, c.second});
        BulkFixture one;
        std::vector<const char16_t*> all = c.first;
        all.insert(all.end(), c.second.begin(), c.second.end());
        build(one, {all});
        const std::string digest = Digest(one.index.Get());
        // One section, of the count of distinct terms.
        ASSERT_EQ(digest.rfind("S ", 0), 0u) << digest;
        ASSERT_EQ(digest.find("\nS "), std::string::npos) << digest;
        ASSERT_EQ(digest.substr(digest.find('\n') - 2, 4), c.count) << digest;
        EXPECT_EQ(Digest(two.index.Get()), digest);
        EXPECT_NO_THROW(two.Impl().CheckInvariants());
        for (auto d = two.Impl().GetDescriptors().GetFirst(); d.HasElement(); d.MoveNext()) {
            const auto found = two.index->FindDescriptorByID(d.GetElement()->GetID());
            ASSERT_FALSE(found.IsNull()) << Text(d.GetElement()->GetTermUnitText());
            EXPECT_EQ(Text(found->GetTermUnitText()), Text(d.GetElement()->GetTermUnitText()));
        }
        EXPECT_EQ(two.Impl().GetDescriptorsByID().GetCount(), two.Impl().GetDescriptors().GetCount());
    }
}

TEST(ExtFileTermStorage, TheStepTextsAreInTheResourceLanguage)
{
    struct Case
    {
        const char16_t* language;
        const char* first;
    };
    const Case cases[] = {{u"ENU", "Sorting document keys... 1"},
                          {u"DEU", "Dokumentschl\xFCssel werden sortiert... 1"}};
    for (const Case& c : cases) {
        BulkFixture f;
        KelmarTest::SetResourceLanguage(c.language);
        ProgressLog log;
        KelmarIdxStream::ExtFileProgressCallback callback;
        callback.Bind<ProgressLog, &ProgressLog::OnProgress>(&log);
        f.storage->SetProgressCallback(callback);
        f.Built([&] { f.Add(u"TI", u"Abbey"); });
        ASSERT_FALSE(log.reports.empty());
        EXPECT_EQ(log.reports.front(), c.first);
        KelmarTest::SetResourceLanguage(u"ENU");
    }
}

// ---- the two storages key descriptors alike ----

TEST(ExtFileTermStorage, KeysAreInTheIndexLanguageForBothStorages)
{
    const KelmarIdx::TermUnit aerger(String(u"\u00c4rger"), KelmarDef::ttText);
    const KelmarIdx::SectionSpec spec(String(u"Title"), String(u"TI"));
    for (const bool bulk : {false, true}) {
        BulkFixture f(1033);
        // The section's definition set has come to another language than the index.
        f.definitions->SetLanguage(1030);
        ASSERT_EQ(f.IndexSection(u"TI")->GetLanguage(), 1030u);
        const KelmarIdxStream::IndexTermStoragePtr storage =
            bulk ? KelmarIdxStream::IndexTermStoragePtr(f.storage)
                 : KelmarIdxStream::CreateIndexTermStorage();
        storage->SetIndex(f.index);
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        int at = 0;
        for (const char16_t* term : {u"Zebra", u"\u00c4rger", u"Apfel"})
            storage->AddTerm(Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>(
                f.Source(f.document->GetRootBlock(), u"TI", term, at++)));
        if (bulk)
            f.storage->BuildIndex();
        t->Commit();
        const auto cursor = f.index->GetDescriptorsBegin(spec, 0);
        EXPECT_TRUE(cursor->FindFirst(aerger, KelmarIdx::ccCaseSensitive, false)) << bulk;
        EXPECT_EQ(Text(cursor->PeekDescriptor()->GetTermUnitText()), "\xC4rger") << bulk;
        EXPECT_NO_THROW(f.Impl().CheckInvariants()) << bulk;
    }
}

TEST(ExtFileTermStorage, AnIndexThatHoldsAnythingIsRefused)
{
    BulkFixture f;
    const auto ordinary = KelmarIdxStream::CreateIndexTermStorage();
    ordinary->SetIndex(f.index);
    const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
    ordinary->AddTerm(
        Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>(f.Source(f.document->GetRootBlock(), u"TI", u"Abbey")));
    EXPECT_EQ(RaisedText([&] { f.Add(u"TI", u"Charter"); }),
              "ExtFileTermStorage: the index to build is not empty");
    EXPECT_EQ(f.TempFiles(), 0);
}

TEST(ExtFileTermStorage, TheSecondInterfaceIsReachedFromTheFirst)
{
    const KelmarIdxStream::IndexTermStoragePtr storage = KelmarIdxStream::CreateExtFileTermStorage();
    Holdwell::CoPtr<KelmarIdxStream::IExtFileTermStorage> ext;
    ASSERT_GE(Holdwell::TryQueryInterface(ext, storage), 0);
    EXPECT_FALSE(ext->IsAborted());
    EXPECT_EQ(ext->GetProgressTotal(), 0);
    Holdwell::CoPtr<KelmarIdxStream::IIndexTermStorage> back;
    ASSERT_GE(Holdwell::TryQueryInterface(back, ext), 0);
    EXPECT_EQ(back.Get(), storage.Get());
}

} // namespace
} // namespace KelmarIdxStreamTest
