// The external document sorter: buffer limits, run files, the merge and its passes,
// sort fields, errors and the removal of run files.
#include "kelmardoc_SortSupport.h"

#include <kelmardoc_extsorter.h>

#include "exchange/kelmardoc_sortedchunks.h"

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/PinnedLocale.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using KelmarDoc::DocSortKey;
using KelmarDoc::ExternalDocumentSorter;
using KelmarDocTest::kGerman;
using KelmarDocTest::ListDocument;
using KelmarDocTest::String;
using KelmarDocTest::Text;
using SortObjectPtrC = Holdwell::CoPtrC<KelmarDoc::ISortObject>;

// The keys a collection delivers; `onAdd` runs before each.
class Collected : public vosk::ArrayInserterT<SortObjectPtrC>
{
public:
    // The base is constructed before keys, so at this point only the address of the array may be
    // used, not the array.
    Collected() : ArrayInserterT(&keys) {}
    // The hook runs before the key is stored. On the first call the run files of the merge
    // therefore still exist and can be looked at.
    void Add(const SortObjectPtrC& key) override
    {
        if (onAdd)
            onAdd();
        ArrayInserterT::Add(key);
    }

    vosk::ArrayT<SortObjectPtrC> keys;
    // May stay empty, in which case the class just collects.
    std::function<void()> onAdd;
};

// Turns a plain map from document type to tags into the sorter's own map. A limit of 0 means no
// limit. The map is a local and the iterator holds its address, so it is good only until Create
// returns.
Holdwell::CoPtr<ExternalDocumentSorter> Sorter(std::map<std::u16string, std::vector<std::u16string>> tags,
                                               int maxDocuments, int maxBytes)
{
    ExternalDocumentSorter::SortFieldTags map;
    for (const auto& [id, names] : tags) {
        ExternalDocumentSorter::TagList list(new vosk::ArrayT<String>);
        for (const auto& name : names)
            list->Add(String(name.c_str()));
        map.Set(String(id.c_str()), list);
    }
    return ExternalDocumentSorter::Create(ExternalDocumentSorter::SortFieldTagsIterator(&map), maxDocuments,
                                          maxBytes);
}

// Sorts LIST documents by YEAR.
Holdwell::CoPtr<ExternalDocumentSorter> YearSorter(int maxDocuments, int maxBytes = 0)
{
    // Every key has the year as its first item, which Year relies on. Other document types have no
    // entry here.
    return Sorter({{u"LIST", {u"YEAR"}}}, maxDocuments, maxBytes);
}

// Renders a document as its key text.
Holdwell::CoPtr<KelmarDoc::IDocumentWriter> NewKeyWriter()
{
    // With the key text as content, a test can tell whether each key kept its own content on the
    // way through the run files.
    return KelmarDocTest::RenderingWriter::Create(
        [](const KelmarDoc::Document& document) { return document.GetKey().GetText(); });
}

// One document whose fields change between additions: a key takes what the
// document holds when it is added.
class Feeder
{
public:
    // The same document object is changed and added again and again. If the sorter built keys
    // later than in AddDocument, they would all show the last number and year.
    explicit Feeder(const Holdwell::CoPtr<ExternalDocumentSorter>& sorter)
        : m_pSorter(sorter), m_pDocument(ListDocument(u"1"))
    {}
    // Both fields are set each time, because the document still holds the values of the previous
    // addition.
    void Add(int number, int year)
    {
        const KelmarDocTest::BlockPtr root = m_pDocument->GetRootBlock();
        root->SetChildFieldValue(u"KEY", String(Digits(number).c_str()));
        root->SetChildFieldValue(u"YEAR", String(Digits(year).c_str()));
        m_pSorter->AddDocument(m_pDocument);
    }

private:
    // Copying character by character is enough, since to_string gives nothing but ASCII digits and
    // a sign.
    static std::u16string Digits(int n)
    {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }

    Holdwell::CoPtr<ExternalDocumentSorter> m_pSorter;
    KelmarDocTest::DocumentPtr m_pDocument;
};

// Reads the first item only, so it suits keys that sort by YEAR. An item without a value would
// make stoi throw.
int Year(const SortObjectPtrC& key)
{
    auto items = key->GetSortObjectItems();
    return std::stoi(Text(Holdwell::CoPtr<KelmarDoc::IStringableLCID>(items.c_At())->ToString(kGerman)));
}

std::vector<int> Years(const vosk::ArrayT<SortObjectPtrC>& keys)
{
    std::vector<int> years;
    for (int i = 0; i < keys.Count(); ++i)
        years.push_back(Year(keys[i]));
    return years;
}

// Gives the normalised text, such as "LIST    00000007". The tests number their documents without
// repeats, so it identifies one within a sorter.
std::string DocumentKey(const SortObjectPtrC& key)
{
    return Text(Holdwell::CoPtrC<DocSortKey>(key)->GetDocumentKey().GetText());
}

// The keys of a run file, in file order.
std::vector<SortObjectPtrC> ReadRun(const String& name)
{
    // Reads with the library's own reader until it answers null. The file is opened for reading
    // and shared for reading, so the sorter's files can be looked at between additions and in the
    // middle of a merge.
    const Streams::IBinaryReadStreamPtr stream(Streams::FileBinaryReadStream::Create(
        name, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead, true));
    const auto reader = KelmarDoc::DocSortKeyReader::Create();
    std::vector<SortObjectPtrC> keys;
    while (const Holdwell::CoPtr<KelmarDoc::ISortObject> key = reader->ReadSortObject(stream, kGerman))
        keys.push_back(SortObjectPtrC(key));
    return keys;
}

// Counts the records in the files themselves, so the result does not depend on any figure the
// sorter keeps.
std::vector<int> RunSizes(const ExternalDocumentSorter& sorter)
{
    std::vector<int> sizes;
    for (int i = 0; i < sorter.GetRunFiles().Count(); ++i)
        sizes.push_back(static_cast<int>(ReadRun(sorter.GetRunFiles()[i]).size()));
    return sizes;
}

bool Exists(const String& name)
{
    return std::filesystem::exists(Text(name));
}

// Listing the folder opens a descriptor that is counted too. It is in every result alike, so
// differences between two calls are right while the bare number is one too high.
int OpenDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Sets TMPDIR for the life of the object.
class TemporaryFolderVariable
{
public:
    explicit TemporaryFolderVariable(const std::string& folder)
    {
        // The old value is copied before setenv runs, since the pointer getenv returns may not
        // outlive a change of the variable.
        const char* old = ::getenv("TMPDIR");
        m_bHad = old != nullptr;
        if (old)
            m_Old = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    // A variable that was not set before is removed again and not left behind as an empty text. An
    // empty TMPDIR and a missing one are different things to code that asks for it.
    ~TemporaryFolderVariable()
    {
        if (m_bHad)
            ::setenv("TMPDIR", m_Old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    // Keeps a variable that was empty apart from one that was not set, since m_Old is empty in
    // both cases.
    bool m_bHad = false;
    std::string m_Old;
};

// Gives each test a folder of its own. The file ExportName names is never created, only its folder
// matters to the sorter, so an empty folder after a collection means that no run file is left.
class ExternalSorter : public ::testing::Test
{
protected:
    KelmarTest::PinnedLocale m_Locale{kGerman};
    KelmarTest::TemporaryFolder m_Folder{"kelmar-extsorter"};
    String ExportName() const { return String((m_Folder.Root() / "export.xml").string().c_str()); }
};

TEST_F(ExternalSorter, Limits)
{
    // The size of one buffered key, worked out from a key without items so that the size limit
    // case follows any change to GetByteSize. With 16 characters of key text and no content it is
    // 72 + 4 = 76 bytes, and three keys make the limit 228.
    const int keyBytes = DocSortKey::Create(ListDocument(u"1", {{u"YEAR", u"1"}}), vosk::IteratorT_<String>(),
                                            Holdwell::CoPtr<KelmarDoc::IDocumentWriter>())
                             ->GetByteSize() +
                         4; // the YEAR item
    struct Case
    {
        const char* name;
        int maxDocuments;
        int maxBytes;
        int documents;
        std::vector<int> runsBefore; // records of each run file before the collection
        int buffered;
        std::vector<int> runsMerged; // records of each run file the merge reads
    };
    // A limit acts when it is reached, not when it is passed: the 10,000th document empties the
    // buffer, and three keys of 76 bytes meet the limit of 228. Seven documents thus give two runs
    // of three and leave one. The merge reads only run files, so whatever is left in the buffer
    // becomes a last run first, even when it is the only one. Without documents there is no run at
    // all.
    const Case cases[] = {
        {"the 10,000th document flushes", 10000, 10000000, 10000, {10000}, 0, {10000}},
        {"10,001 documents", 10000, 10000000, 10001, {10000}, 1, {10000, 1}},
        {"the size limit", 0, 3 * keyBytes, 7, {3, 3}, 1, {3, 3, 1}},
        {"no limits", 0, 0, 5, {}, 5, {5}},
        {"one document", 10000, 10000000, 1, {}, 1, {1}},
        {"no document", 10000, 10000000, 0, {}, 0, {}},
    };
    for (const Case& c : cases) {
        const auto sorter = YearSorter(c.maxDocuments, c.maxBytes);
        sorter->SetTmpFolderByFileName(ExportName());
        Feeder feeder(sorter);
        // 7919 and 10007 have no common factor, so the years of up to 10,007 documents are all
        // different and arrive well mixed.
        for (int i = 0; i < c.documents; ++i)
            feeder.Add(i + 1, (i * 7919) % 10007);
        EXPECT_EQ(RunSizes(*sorter), c.runsBefore) << c.name;
        EXPECT_EQ(sorter->GetBufferedDocumentCount(), c.buffered) << c.name;

        Collected collected;
        collected.keys.Add(SortObjectPtrC()); // the collection empties the inserter first
        std::vector<int> merged;
        vosk::ArrayT<String> files;
        // The run files are gone once the collection returns, so they are recorded when the first
        // key arrives. The test on files makes this happen once, as reading every run for each key
        // would take far too long. With no documents the hook never runs and merged stays empty.
        collected.onAdd = [&] {
            if (files.Count() == 0 && sorter->GetRunFiles().Count() > 0) {
                files = sorter->GetRunFiles();
                merged = RunSizes(*sorter);
            }
        };
        sorter->GetCollectedDocuments(collected);
        EXPECT_EQ(merged, c.runsMerged) << c.name;
        // The null added beforehand would make this one too many if the inserter had not been
        // emptied.
        EXPECT_EQ(collected.keys.Count(), c.documents) << c.name;
        const std::vector<int> years = Years(collected.keys);
        EXPECT_TRUE(std::is_sorted(years.begin(), years.end())) << c.name;
        EXPECT_EQ(sorter->GetRunFiles().Count(), 0) << c.name;
        for (int i = 0; i < files.Count(); ++i)
            EXPECT_FALSE(Exists(files[i])) << c.name;
        // Looks at the folder itself, so files that were never in the sorter's list would be found
        // too.
        EXPECT_TRUE(std::filesystem::is_empty(m_Folder.Root())) << c.name;
    }
}

TEST_F(ExternalSorter, MergeOrder)
{
    const auto sorter = YearSorter(3);
    sorter->SetTmpFolderByFileName(ExportName());
    Feeder feeder(sorter);
    // The third and the sixth document each fill the buffer, so the files hold 1, 4, 7 and 2, 3,
    // 9, and nothing is left over. The result takes keys from the two in turn, which joining the
    // files one after the other would not give.
    for (const int year : {7, 1, 4, 9, 2, 3})
        feeder.Add(year, year);
    ASSERT_EQ(sorter->GetRunFiles().Count(), 2);
    std::vector<int> first;
    for (const auto& key : ReadRun(sorter->GetRunFiles()[0]))
        first.push_back(Year(key));
    EXPECT_EQ(first, (std::vector<int>{1, 4, 7}));
    Collected collected;
    sorter->GetCollectedDocuments(collected);
    EXPECT_EQ(Years(collected.keys), (std::vector<int>{1, 2, 3, 4, 7, 9}));
}

// More than 256 runs of three documents, many keys equal: merged in passes within
// the descriptor limit, every key delivered once, in order, each run's keys in
// their order in its file.
TEST_F(ExternalSorter, ManyRunsMergeInPassesWithinTheDescriptorLimit)
{
    const auto sorter = YearSorter(3);
    sorter->SetTmpFolderByFileName(ExportName());
    sorter->SetDocumentWriter(NewKeyWriter());
    Feeder feeder(sorter);
    std::mt19937 random(1910);
    // 2702 documents at three a run make 900 files and leave two in the buffer, which become a run
    // only during the collection.
    const int documents = 3 * 900 + 2;
    // 500 years for 2702 documents give about five equal keys a year, mostly from different runs.
    // The fixed seed keeps the sequence the same each time.
    for (int i = 0; i < documents; ++i)
        feeder.Add(i + 1, static_cast<int>(random() % 500));
    ASSERT_EQ(sorter->GetRunFiles().Count(), 900);

    // Which run each document went to, and each run's order in its file.
    std::map<std::string, int> runOf;
    // The outer index is the run, the inner list its document keys in file order. The last two
    // documents are in neither table because their run does not exist yet.
    std::vector<std::vector<std::string>> runOrder;
    for (int r = 0; r < sorter->GetRunFiles().Count(); ++r) {
        runOrder.emplace_back();
        for (const auto& key : ReadRun(sorter->GetRunFiles()[r])) {
            runOf[DocumentKey(key)] = r;
            runOrder.back().push_back(DocumentKey(key));
        }
    }

    // Taken while no merge is running, so that it counts what the process holds open anyway.
    const int baseline = OpenDescriptors();
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit tight = before;
    // Leaves room for one pass of runs and a little more. Only the soft limit is lowered, since a
    // process may raise that again up to the hard limit but cannot normally raise the hard one.
    tight.rlim_cur = static_cast<rlim_t>(baseline + ExternalDocumentSorter::kMaxOpenRuns + 16);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    Collected collected;
    int mostOpen = 0;
    collected.onAdd = [&] { mostOpen = std::max(mostOpen, OpenDescriptors()); };
    // The error is caught as text so that the limit is put back before any assertion can leave the
    // test. Otherwise a failure here would starve the tests that follow.
    const std::string error = KelmarTest::RaisedTextOr([&] { sorter->GetCollectedDocuments(collected); }, "");
    setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_EQ(error, "");
    // Shows that the merge stays within its own bound and does not merely happen to fit under the
    // lowered limit. It samples the count at each delivered key.
    EXPECT_LE(mostOpen, baseline + ExternalDocumentSorter::kMaxOpenRuns + 2);

    ASSERT_EQ(collected.keys.Count(), documents);
    std::set<std::string> delivered;
    std::vector<std::vector<std::string>> deliveredOrder(runOrder.size());
    // Emptied whenever the key changes, so it covers one group of equal keys at a time.
    std::set<int> runsOfGroup; // the runs seen in the current group of equal keys
    for (int i = 0; i < collected.keys.Count(); ++i) {
        const SortObjectPtrC& key = collected.keys[i];
        const std::string name = DocumentKey(key);
        // The writer made the content equal to the key text, so this proves that a record passes
        // through several merges without getting another's content.
        EXPECT_EQ(Text(Holdwell::CoPtrC<DocSortKey>(key)->GetDocumentContent()), name);
        delivered.insert(name);
        // The two documents from the buffer have no recorded run and count as run -1.
        const int run = runOf.count(name) ? runOf[name] : -1;
        const int previousRun = i > 0 && runOf.count(DocumentKey(collected.keys[i - 1]))
                                    ? runOf[DocumentKey(collected.keys[i - 1])]
                                    : -1;
        if (i > 0) {
            // Neighbours must not descend, and a result other than 0 means that a new group of
            // equal keys starts here.
            const int order = collected.keys[i - 1]->Compare(key);
            ASSERT_LE(order, 0) << i;
            if (order != 0)
                runsOfGroup.clear();
        }
        // Equal keys of one run come out together.
        if (run != previousRun || runsOfGroup.empty()) {
            EXPECT_TRUE(runsOfGroup.insert(run).second) << name;
        }
        if (run >= 0)
            deliveredOrder[static_cast<std::size_t>(run)].push_back(name);
    }
    // As many different names as documents, in a list of exactly that length, means that none is
    // missing and none came twice.
    EXPECT_EQ(static_cast<int>(delivered.size()), documents);
    // Comparing whole lists also covers equal keys, whose order within a run the comparison of
    // neighbours cannot check.
    EXPECT_EQ(deliveredOrder, runOrder);
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder.Root()));
}

// Run files gather their records in one block that the sorter keeps from run to
// run: each file holds exactly the records of its keys back to back, across blocks,
// after a record larger than several blocks, and in the runs written after it.
TEST_F(ExternalSorter, RunFilesHoldTheRecordsOfTheirKeysBackToBack)
{
    // The document number is the last eight characters of the key text. Each number has its own
    // length, from 20,037 up to 22,775 characters, so a shifted or swapped record shows at once.
    // Number 7 is the giant with 2,300,000 characters, or 4.6 million bytes.
    const auto units = [](const KelmarDoc::Document& document) {
        const int number = std::stoi(Text(document.GetKey().GetText()).substr(8));
        return number == 7 ? 2300000 : 20000 + 37 * number;
    };
    // The inner lambda holds units by reference, so units has to outlive the writer. It is
    // declared before it for that reason.
    const Holdwell::CoPtr<KelmarDoc::IDocumentWriter> writer =
        KelmarDocTest::RenderingWriter::Create([&](const KelmarDoc::Document& document) {
            String text = document.GetKey().GetText();
            text.PadRight(units(document), u'x');
            return text;
        });
    const auto sorter = YearSorter(30);
    sorter->SetTmpFolderByFileName(ExportName());
    sorter->SetDocumentWriter(writer);
    Feeder feeder(sorter);
    std::vector<std::pair<int, int>> added; // (year, number)
    // 101 is prime, so the 75 years are all different. There are no ties, and a plain sort by year
    // gives the only possible order.
    for (int i = 0; i < 75; ++i) {
        added.emplace_back((i * 37) % 101, i + 1);
        feeder.Add(added.back().second, added.back().first);
    }
    // The limit of 30 has made two runs by now, and this call writes the last 15 keys as the
    // third.
    sorter->FlushBufferToFile();
    ASSERT_EQ(sorter->GetRunFiles().Count(), 3);

    vosk::ArrayT<String> yearTag;
    yearTag.Add(String(u"YEAR"));
    for (int run = 0; run < 3; ++run) {
        // Each run covers the next 30 arrivals, and min stops the third one at 75. The year is
        // first in the pair, so sorting the pairs sorts by it.
        std::vector<std::pair<int, int>> keys(added.begin() + 30 * run,
                                              added.begin() + std::min(75, 30 * (run + 1)));
        std::sort(keys.begin(), keys.end());
        const auto expected = Streams::DynamicMemBinaryWriteStream::Create();
        for (const auto& [year, number] : keys) {
            const std::string digits = std::to_string(number), yearDigits = std::to_string(year);
            // The expected keys are made afresh from new documents and not read back from the
            // file, so a fault common to writing and reading cannot hide.
            const auto key = DocSortKey::Create(
                ListDocument(std::u16string(digits.begin(), digits.end()).c_str(),
                             {{u"YEAR", std::u16string(yearDigits.begin(), yearDigits.end()).c_str()}}),
                vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&yearTag, 0)), writer);
            // The header depends on the language, so the expected bytes use the one the sorter
            // writes with.
            key->Write(Streams::IBinaryWriteStreamPtr(expected), sorter->GetLanguage());
        }
        const std::string bytes = KelmarTest::ReadFile(Text(sorter->GetRunFiles()[run]));
        // Must come before the comparison, which reads as many bytes from the expected buffer as
        // the file has.
        ASSERT_EQ(static_cast<int>(bytes.size()), expected->GetByteSize()) << run;
        // Both lengths are given because the records contain zero bytes. Comparing to a true or
        // false also keeps millions of bytes out of a failure message.
        EXPECT_EQ(bytes.compare(0, bytes.size(), expected->GetData(), bytes.size()), 0) << run;
    }
}

// The buffer points at its keys and holds them in arrival order: each run file is
// the one a sorted array of the keys themselves gives, record for record, where
// many keys are equal (their order follows the search, not the arrival) and after
// runs released before.
TEST_F(ExternalSorter, RunFilesAreThoseOfTheSortedArrayOfKeys)
{
    const Holdwell::CoPtr<KelmarDoc::IDocumentWriter> writer = NewKeyWriter();
    const auto sorter = YearSorter(40);
    sorter->SetTmpFolderByFileName(ExportName());
    sorter->SetDocumentWriter(writer);
    Feeder feeder(sorter);
    // Forty documents share six years in a full run, so several keys are equal in each year and
    // their order within it is put to the test.
    std::mt19937 random(294);
    std::vector<std::pair<int, int>> added; // (number, year)
    for (int i = 0; i < 100; ++i) {
        added.emplace_back(i + 1, 1900 + static_cast<int>(random() % 6));
        feeder.Add(added.back().first, added.back().second);
    }
    sorter->FlushBufferToFile();
    ASSERT_EQ(sorter->GetRunFiles().Count(), 3);

    // Element first and searched key second, with the sign seen from the element. Swapping them
    // would turn the order of the array round.
    struct Order
    {
        int Compare(const SortObjectPtrC& element, const SortObjectPtrC& key) const
        {
            return element->Compare(key);
        }
    };
    vosk::ArrayT<String> yearTag;
    yearTag.Add(String(u"YEAR"));
    for (int run = 0; run < 3; ++run) {
        vosk::ArrayT<SortObjectPtrC> array;
        // The runs cover arrivals 0 to 39, 40 to 79 and 80 to 99, the last one cut short by min.
        for (std::size_t i = 40 * run; i < std::min<std::size_t>(100, 40 * (run + 1)); ++i) {
            const auto digits = [](int n) {
                const std::string s = std::to_string(n);
                return std::u16string(s.begin(), s.end());
            };
            const auto document =
                ListDocument(digits(added[i].first).c_str(), {{u"YEAR", digits(added[i].second).c_str()}});
            // The keys go in one by one in order of arrival, because the place of equal keys
            // depends on the array's state at each insertion. A standard sort of the finished list
            // could leave them in another order.
            array.InsertSorted(
                Order(),
                SortObjectPtrC(DocSortKey::Create(
                    document, vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&yearTag, 0)), writer)));
        }
        const auto expected = Streams::DynamicMemBinaryWriteStream::Create();
        for (int i = 0; i < array.Count(); ++i)
            array[i]->Write(Streams::IBinaryWriteStreamPtr(expected), sorter->GetLanguage());
        const std::string bytes = KelmarTest::ReadFile(Text(sorter->GetRunFiles()[run]));
        ASSERT_EQ(static_cast<int>(bytes.size()), expected->GetByteSize()) << run;
        EXPECT_EQ(bytes.compare(0, bytes.size(), expected->GetData(), bytes.size()), 0) << run;
    }
}

TEST_F(ExternalSorter, SortFields)
{
    // LIST sorts by NAME then YEAR; PLAIN has no entry and sorts by its key field.
    const auto sorter = Sorter({{u"LIST", {u"NAME", u"YEAR"}}}, 0, 0);
    // Neither limit is set, so all documents stay in the buffer until the collection.
    sorter->SetTmpFolderByFileName(ExportName());
    sorter->AddDocument(ListDocument(u"1", {{u"NAME", u"Weber"}, {u"YEAR", u"1900"}}));
    sorter->AddDocument(ListDocument(u"2", {{u"NAME", u"adler"}, {u"YEAR", u"1950"}}));
    sorter->AddDocument(ListDocument(u"3", {{u"NAME", u"Adler"}, {u"YEAR", u"1920"}}));
    // PLAIN 20 is added before PLAIN 10 and must come out after it. Both follow the LIST
    // documents, including the one added last, because the type decides first.
    sorter->AddDocument(ListDocument(u"20", {}, u"PLAIN"));
    sorter->AddDocument(ListDocument(u"10", {}, u"PLAIN"));
    // A set of another language added later is written and read in the first's.
    sorter->AddDocument(ListDocument(u"4", {{u"NAME", u"Bauer"}, {u"YEAR", u"1930"}}, u"LIST",
                                     KelmarDocTest::EnglishSortDefinitions()));
    // The document from the English set has just been added, and the language is still that of the
    // first document.
    EXPECT_EQ(sorter->GetLanguage(), kGerman);
    Collected collected;
    sorter->GetCollectedDocuments(collected);
    std::vector<std::string> order;
    for (int i = 0; i < collected.keys.Count(); ++i)
        order.push_back(DocumentKey(collected.keys[i]) + " " + Text(collected.keys[i]->GetHeader(kGerman)));
    // The two Adlers come out by year, 1920 before 1950, although they arrived the other way
    // round. The headers also show which item each type sorts by.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "LIST    00000003 { LIST    00000003, { ttText:Adler }, { ttInteger:1920 } }",
                         "LIST    00000002 { LIST    00000002, { ttText:adler }, { ttInteger:1950 } }",
                         "LIST    00000004 { LIST    00000004, { ttText:Bauer }, { ttInteger:1930 } }",
                         "LIST    00000001 { LIST    00000001, { ttText:Weber }, { ttInteger:1900 } }",
                         "PLAIN   00000010 { PLAIN   00000010, { ttText:10 } }",
                         "PLAIN   00000020 { PLAIN   00000020, { ttText:20 } }",
                     }));
}

TEST_F(ExternalSorter, RunFiles)
{
    // Five groups of upper-case hexadecimal digits and the extension, matched against the whole
    // name and not a part of it.
    const std::regex guidName("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.tmp");
    const KelmarTest::TemporaryFolder systemTemp("kelmar-extsorter-tmp");
    // Declared after the folder and so destroyed before it: TMPDIR points back to its old value
    // before the folder it named goes away.
    const TemporaryFolderVariable variable(systemTemp.Root().string());
    for (const bool withFolder : {true, false}) {
        const auto sorter = YearSorter(2);
        // A file name without a folder gives the sorter no place for its files, and they then go
        // to the folder TMPDIR names. The second round checks this case.
        sorter->SetTmpFolderByFileName(withFolder ? ExportName() : String(u"export.xml"));
        Feeder feeder(sorter);
        // The years arrive as 5, 4, 3, 2, 1, so both full runs have to be sorted before writing,
        // and the merge has to take the last file first.
        for (int i = 0; i < 5; ++i)
            feeder.Add(i + 1, 5 - i);
        sorter->FlushBufferToFile();
        sorter->FlushBufferToFile(); // an empty buffer makes no run
        const std::filesystem::path folder = withFolder ? m_Folder.Root() : systemTemp.Root();
        ASSERT_EQ(sorter->GetRunFiles().Count(), 3) << withFolder;
        EXPECT_EQ(RunSizes(*sorter), (std::vector<int>{2, 2, 1}));
        for (int i = 0; i < sorter->GetRunFiles().Count(); ++i) {
            const std::filesystem::path path(Text(sorter->GetRunFiles()[i]));
            EXPECT_EQ(path.parent_path(), folder) << withFolder;
            EXPECT_TRUE(std::regex_match(path.filename().string(), guidName)) << path;
            // The files hold document content, so their mode is checked: read and write for the
            // owner and nothing for anyone else. The mask drops the bits for the file type.
            struct stat status
            {};
            ASSERT_EQ(::stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600u) << path;
        }
        Collected collected;
        sorter->GetCollectedDocuments(collected);
        EXPECT_EQ(Years(collected.keys), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << withFolder;
    }
}

TEST_F(ExternalSorter, Errors)
{
    const auto sorter = YearSorter(2);
    sorter->SetTmpFolderByFileName(ExportName());
    // One good document goes in first, so that the failures below meet a buffer that is not empty.
    sorter->AddDocument(ListDocument(u"1", {{u"YEAR", u"1900"}}));
    const int bytes = sorter->GetBufferedByteCount();
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  sorter->AddDocument(ListDocument(u"2", {{u"YEAR", u"about 1900"}}));
              }),
              "Couldn't convert from string 'about 1900'");
    // A wrong tag is not noticed when the sorter is made but with the first document of that type.
    const auto unknown = Sorter({{u"LIST", {u"NOPE"}}}, 2, 0);
    EXPECT_EQ(KelmarTest::RaisedText([&] { unknown->AddDocument(ListDocument(u"3")); }),
              "Couldn't find FieldDef with tag NOPE");
    // A document that fails leaves no trace: count and bytes are those of the first document, and
    // no run was written.
    EXPECT_EQ(sorter->GetBufferedDocumentCount(), 1);
    EXPECT_EQ(sorter->GetBufferedByteCount(), bytes);
    EXPECT_EQ(sorter->GetRunFiles().Count(), 0);
    // This is the second document that counts, so it reaches the limit of two. An earlier file
    // would mean that a failed one had been counted.
    sorter->AddDocument(ListDocument(u"4", {{u"YEAR", u"1800"}}));
    EXPECT_EQ(sorter->GetRunFiles().Count(), 1);

    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { sorter->SetDocumentWriter(Holdwell::CoPtr<KelmarDoc::IDocumentWriter>()); })),
              "!pWriter.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { sorter->AddDocument(KelmarDocTest::DocumentPtr()); })),
              "!pDoc.IsEmpty()");

    // A run file deleted behind the sorter's back.
    sorter->AddDocument(ListDocument(u"5", {{u"YEAR", u"1700"}}));
    // The name is kept before the collection, which works on the list of run files.
    const String gone = sorter->GetRunFiles()[0];
    std::filesystem::remove(Text(gone));
    Collected collected;
    // The wording is left open, but the message must name the missing file, so that a user can
    // tell which one it was.
    const std::string message = KelmarTest::RaisedText([&] { sorter->GetCollectedDocuments(collected); });
    EXPECT_NE(message.find(Text(gone)), std::string::npos) << message;
}

// The buffer's chunks place every element where the sorted array's InsertSorted
// does, equal ones included (the search stops at whichever equal element it meets
// first, so their order is no plain arrival order): same sequences, chunk splits at
// the front, in the middle and at the end.
template <int kChunk>
void ExpectChunksInsertAsTheArray(const std::vector<int>& arrivals, const char* what)
{
    // Whole tens decide, so 12 and 17 are equal and 9 comes before 10. The full values still
    // differ, which makes the order of equal elements visible. Division rounds towards zero, so
    // this holds for values from 0 up only, as used here.
    struct ByTens // many elements equal: 0-9, 10-19, ...
    {
        int Compare(int element, int value) const { return element / 10 - value / 10; }
    };
    vosk::ArrayT<int> array;
    KelmarDoc::Private::SortedChunksT<int, kChunk> chunks;
    // Both containers get each value in the same order, since the place of an equal element
    // depends on what is already there.
    for (const int value : arrivals) {
        array.InsertSorted(ByTens(), value);
        chunks.InsertSorted(ByTens(), value);
    }
    // Equal counts come first, or the loop below could index past the end of the chunks.
    ASSERT_EQ(chunks.Count(), array.Count()) << what;
    for (int i = 0; i < array.Count(); ++i)
        ASSERT_EQ(chunks[i], array[i]) << what << " at " << i;
    // The container has to be usable again after RemoveAll, as the sorter's buffer is filled anew
    // after each run.
    chunks.RemoveAll();
    EXPECT_EQ(chunks.Count(), 0) << what;
    chunks.InsertSorted(ByTens(), 5);
    EXPECT_EQ(chunks[0], 5) << what;
}

TEST(SortedChunks, InsertWhereTheSortedArrayInserts)
{
    // 3000 values below 600 fall into 60 groups of tens, about 50 equal elements in each.
    std::mt19937 random(294);
    std::vector<int> shuffled(3000);
    for (int i = 0; i < 3000; ++i)
        shuffled[static_cast<std::size_t>(i)] = static_cast<int>(random() % 600);
    std::vector<int> ascending(2000), descending(2000), equal(2000);
    // Ascending values go in at the end, descending ones at or near the front. The equal ones are
    // 40 to 49 in turn, all in one group, so the search alone decides where they land.
    for (int i = 0; i < 2000; ++i) {
        ascending[static_cast<std::size_t>(i)] = i;
        descending[static_cast<std::size_t>(i)] = 2000 - i;
        equal[static_cast<std::size_t>(i)] = 40 + i % 10;
    }
    // The entries refer to the vectors above and do not copy them.
    const struct
    {
        const char* what;
        const std::vector<int>& arrivals;
    } cases[] = {{"random with ties", shuffled},
                 {"ascending", ascending},
                 {"descending", descending},
                 {"all equal", equal}};
    // The same arrivals run with a small and a large chunk parameter, since the result must not
    // depend on it.
    for (const auto& c : cases) {
        ExpectChunksInsertAsTheArray<4>(c.arrivals, c.what);
        ExpectChunksInsertAsTheArray<512>(c.arrivals, c.what);
    }
}

TEST_F(ExternalSorter, RunFilesNeverStayBehind)
{
    {
        // Released without a collection, as a cancelled export is.
        const auto sorter = YearSorter(1);
        sorter->SetTmpFolderByFileName(ExportName());
        Feeder feeder(sorter);
        for (int i = 0; i < 3; ++i)
            feeder.Add(i + 1, i);
        // With a limit of one each document becomes a file at once, so there is something to
        // remove when the sorter goes.
        EXPECT_EQ(sorter->GetRunFiles().Count(), 3);
    }
    // The sorter was released at the end of the block above, so its files must have gone with it.
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder.Root()));

    // One file that cannot be deleted keeps no other: the collection delivers, deletes
    // the rest and then raises the failure.
    const auto sorter = YearSorter(1);
    sorter->SetTmpFolderByFileName(ExportName());
    Feeder feeder(sorter);
    for (int i = 0; i < 3; ++i)
        feeder.Add(i + 1, i);
    // A copy, because the names are needed after the collection.
    const vosk::ArrayT<String> runs = sorter->GetRunFiles();
    const std::filesystem::path stubborn(Text(runs[0]));
    // On POSIX systems the rights of the folder decide whether a file can be removed, not those of
    // the file. The refusal expected below therefore comes from the delete routine, which does not
    // remove a read-only file.
    std::filesystem::permissions(stubborn, std::filesystem::perms::owner_read);
    Collected collected;
    const std::string message = KelmarTest::RaisedText([&] { sorter->GetCollectedDocuments(collected); });
    // Searching backwards from position 0 can match at the start only, so this tests for a prefix.
    // What follows the file name is left open.
    EXPECT_EQ(message.rfind("Could not delete file '" + stubborn.string() + "'", 0), 0u) << message;
    // The first file is the one that stays, so the other two are gone only if deleting went on
    // after the failure. All three keys were delivered before it was raised.
    EXPECT_EQ(collected.keys.Count(), 3);
    EXPECT_TRUE(std::filesystem::exists(stubborn));
    EXPECT_FALSE(Exists(runs[1]));
    EXPECT_FALSE(Exists(runs[2]));
    // Gives the rights back so that whatever clears the folder after the test meets an ordinary
    // file.
    std::filesystem::permissions(stubborn, std::filesystem::perms::owner_all);
}

} // namespace
