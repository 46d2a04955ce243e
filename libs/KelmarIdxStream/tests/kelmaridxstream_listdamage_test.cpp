// Families whose files were damaged after they were closed (cut short, a byte changed,
// a stretch zeroed, an older copy put back): the open, or the walk of every list,
// raises an error, or they give exactly what the family held. No damage loses
// documents without a word.
#include "kelmaridxstream_TestContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using Files = std::map<std::string, std::string>;
using TransactionPtr = Holdwell::RefPtr<KelmarIdxStream::Transaction>;

constexpr const char* kListFiles[] = {
    "Sections",     "Descriptors", "DescriptorsByID", "DescriptorsByDocInfoID",
    "DocPointers",  "BlockInfos",  "BlockInfosByID",  "DocInfos",
    "DocInfosByID", "Zones",       "ZonesByID"};

void AddDocuments(const IndexContent& content, int from, int to)
{
    for (int n = from; n <= to; ++n)
        content.AddDocument(n);
    std::vector<int> all, burg;
    for (int n = from; n <= to; ++n) {
        all.push_back(n);
        if (n == 1 || n == 500 || n == 1000)
            burg.push_back(n);
    }
    content.AddTerm(u"Abtei", all);
    if (!burg.empty())
        content.AddTerm(u"Burg", burg);
}

// A family of 1,000 documents, "Abtei" in all of them and "Burg" in 1, 500 and 1000,
// committed in two: documents 1 to 999, then 1000. Kept are its files after the first
// commit and after the close, and the walk of the closed family.
struct DamageFamily
{
    Files afterFirstCommit;
    Files closed;
    std::string walked;

    DamageFamily()
    {
        FamilyFixture f;
        IndexContent content{f.index.Get()};
        f.Open(KelmarDoc::liomCreate);
        for (const auto& [from, to] : {std::pair{1, 999}, std::pair{1000, 1000}}) {
            const TransactionPtr t(new KelmarIdxStream::Transaction(f.index));
            AddDocuments(content, from, to);
            t->Commit();
            if (to == 999) {
                // What the files hold once the commit is through, its journal applied.
                f.index->Close();
                afterFirstCommit = f.Files();
                f.Open(KelmarDoc::liomOpen);
            }
        }
        f.index->Close();
        closed = f.Files();
        f.Open(KelmarDoc::liomOpen);
        walked = content.FullDigest();
        f.index->Close();
    }
};

const DamageFamily& Family()
{
    static const DamageFamily family;
    return family;
}

void Put(const FamilyFixture& f, const Files& files)
{
    for (const auto& [name, bytes] : files)
        KelmarTest::WriteFile(f.folder.Path(name), bytes);
}

// The open and walk of the family in the folder: the message of the error raised, or
// the walk.
struct Outcome
{
    std::string error;
    std::string walked;
};

Outcome OpenAndWalk(FamilyFixture& f)
{
    Outcome outcome;
    IndexContent content{f.index.Get()};
    try {
        f.Open(KelmarDoc::liomOpen);
        outcome.walked = content.FullDigest();
    } catch (const Faulter::InformativeException& e) {
        outcome.error = MessageOf(e.GetExceptionInfo());
        EXPECT_FALSE(outcome.error.empty());
    }
    f.index->Close();
    return outcome;
}

std::string Name(const char* list)
{
    return std::string("Archive.") + list;
}

enum Damage
{
    kHalf,
    kEmpty,
    kMiddleByte,
    kZerosInTheMiddle,
};

std::string Damaged(std::string bytes, Damage damage)
{
    switch (damage) {
    case kHalf:
        bytes.resize(bytes.size() / 2);
        break;
    case kEmpty:
        bytes.clear();
        break;
    case kMiddleByte:
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
        break;
    case kZerosInTheMiddle: {
        const std::size_t at = bytes.size() / 2;
        const std::size_t count = std::min<std::size_t>(4096, bytes.size() - at);
        bytes.replace(at, count, std::string(count, '\0'));
        break;
    }
    }
    return bytes;
}

// Every file cut (to half, to nothing) is refused, or opens whole. A byte changed or a
// stretch zeroed inside an element's bytes is seen only where it breaks a record's
// structure: the records hold no sum of their bytes (and where the records lie in a
// file depends on the levels the nodes drew), so such an element may read back
// changed; its list still holds, and walks, every element.
TEST(IndexListDamage, EveryDamagedFileOfAFamilyRaisesAnErrorOrLeavesItsContentWhole)
{
    const DamageFamily& family = Family();
    std::vector<const char*> names = {"IndexInfo"};
    names.insert(names.end(), std::begin(kListFiles), std::end(kListFiles));
    ASSERT_EQ(names.size(), 12u);
    const char* kDamages[] = {"cut to half", "cut to 0 bytes", "middle byte changed", "4 KiB zeroed"};
    for (const char* file : names)
        for (const Damage damage : {kHalf, kEmpty, kMiddleByte, kZerosInTheMiddle}) {
            const std::string where = std::string(file) + " " + kDamages[damage];
            FamilyFixture f;
            Files files = family.closed;
            ASSERT_EQ(files.count(Name(file)), 1u) << where;
            files[Name(file)] = Damaged(files[Name(file)], damage);
            Put(f, files);
            const Outcome outcome = OpenAndWalk(f);
            if (!outcome.error.empty())
                continue;
            // (The walks are long: they are compared, not shown.)
            EXPECT_EQ(IndexContent::Shape(outcome.walked), IndexContent::Shape(family.walked))
                << where << ": elements lost without an error";
            if (damage == kHalf || damage == kEmpty) {
                EXPECT_TRUE(outcome.walked == family.walked)
                    << where << ": opened and walked without an error, and the content differs";
            }
        }
}

// A list file shorter than its head record (which no commit leaves) is refused at the
// open, by name, and the family stays as it was.
TEST(IndexListDamage, AListFileShorterThanItsHeadRecordIsRefusedAndLeftAsItWas)
{
    const DamageFamily& family = Family();
    for (const char* list : kListFiles) {
        if (std::string(list) == "DocPointers")
            continue; // a stream list, refused by its own check
        for (const std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(900)}) {
            FamilyFixture f;
            Files files = family.closed;
            files[Name(list)].resize(length);
            Put(f, files);
            const Files before = f.Files();
            const auto error = f.OpenFails(KelmarDoc::liomOpen);
            EXPECT_EQ(MessageOf(error), "Could not read index file '" + f.File(list).string() +
                                            "' - possibly index is corrupted. Please rebuild the index file.")
                << list << " of " << length << " bytes";
            EXPECT_EQ(SeverityOf(error), KelmarIdxStream::esPhysicalRead) << list;
            f.index->Close();
            EXPECT_EQ(f.Files(), before) << list << ": nothing on disk changes";
        }
    }
}

// A head whose element count the file cannot hold (each element takes a record of 256
// bytes at least) was written over: refused, by name.
TEST(IndexListDamage, AListHeadCountingMoreElementsThanItsFileHoldsIsRefused)
{
    const DamageFamily& family = Family();
    // The count follows the consistent flag, the time stamp and the traits' header.
    for (const auto& [list, at] :
         {std::pair{"Sections", 13}, std::pair{"DocInfos", 17}, std::pair{"Zones", 17}}) {
        FamilyFixture f;
        Files files = family.closed;
        std::string& bytes = files[Name(list)];
        const long long count = static_cast<long long>(bytes.size()) / 256 + 1;
        std::memcpy(bytes.data() + at, &count, sizeof count);
        Put(f, files);
        EXPECT_EQ(MessageOf(f.OpenFails(KelmarDoc::liomOpen)),
                  "Could not read index file '" + f.File(list).string() +
                      "' - possibly index is corrupted. Please rebuild the index file.")
            << list;
    }
}

// The level-0 chain of a skip-list file whose traits write no header (layout in
// Laddera_SkipListT.h): the position of the head's link, then of the link of each
// data record in the order they chain.
std::vector<std::size_t> ChainLinks(const std::string& bytes)
{
    const auto value = [&](std::size_t at, auto v) {
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return v;
    };
    const std::size_t head = 21;
    const std::size_t tail = head + 440;
    std::vector<std::size_t> links{head + 8};
    for (auto next = value(head + 8, 0LL); next != static_cast<long long>(tail);
         next = value(links.back(), 0LL)) {
        const auto at = static_cast<std::size_t>(next);
        const auto size = value(at, std::int32_t{});
        const auto level = value(at + 4, std::int32_t{});
        links.push_back(at + static_cast<std::size_t>(size - 16 * level));
    }
    return links;
}

// Bytes of a list written over in place, which neither cut its file nor break a
// record's shape: its head's count read as another, or a link that passes elements
// by. Either way the walk and the count disagree: refused at the open, by name, and
// the family stays as it was.
TEST(IndexListDamage, ListsWhoseHeadCountsTheirChainsDoNotHoldAreRefused)
{
    const DamageFamily& family = Family();
    enum Overwrite
    {
        kZerosAt10, // the level's high bytes and the count's low byte
        kMiddleLinkPassesOne,
        kHeadLinkToTheTail,
    };
    const struct
    {
        const char* list;
        Overwrite overwrite;
    } cases[] = {
        {"Sections", kZerosAt10},
        {"DescriptorsByDocInfoID", kZerosAt10},
        {"ZonesByID", kMiddleLinkPassesOne},
        {"DocInfosByID", kMiddleLinkPassesOne},
        {"DescriptorsByID", kHeadLinkToTheTail},
    };
    for (const auto& c : cases) {
        FamilyFixture f;
        Files files = family.closed;
        std::string& bytes = files[Name(c.list)];
        if (c.overwrite == kZerosAt10) {
            std::memset(bytes.data() + 10, 0, 4);
        } else {
            // The link of one record takes the link of the record it leads to.
            const std::vector<std::size_t> links = ChainLinks(bytes);
            ASSERT_GE(links.size(), 3u) << c.list;
            const std::size_t from = c.overwrite == kMiddleLinkPassesOne ? links.size() / 2 : 0;
            const std::size_t to = c.overwrite == kMiddleLinkPassesOne ? from + 1 : links.size() - 1;
            std::memcpy(bytes.data() + links[from], bytes.data() + links[to], 8);
        }
        Put(f, files);
        const Files before = f.Files();
        const auto error = f.OpenFails(KelmarDoc::liomOpen);
        EXPECT_EQ(MessageOf(error), "Could not read index file '" + f.File(c.list).string() +
                                        "' - possibly index is corrupted. Please rebuild the index file.")
            << c.list;
        EXPECT_EQ(SeverityOf(error), KelmarIdxStream::esPhysicalRead) << c.list;
        f.index->Close();
        EXPECT_EQ(f.Files(), before) << c.list << ": nothing on disk changes";
    }
}

// A list put back from before the last commit disagrees with the list that indexes it.
TEST(IndexListDamage, ListsWhoseCountsDisagreeWithTheirPairAreRefused)
{
    const DamageFamily& family = Family();
    for (const char* list : {"DocInfos", "BlockInfos", "Zones", "DocInfosByID", "ZonesByID"}) {
        FamilyFixture f;
        Files files = family.closed;
        files[Name(list)] = family.afterFirstCommit.at(Name(list));
        Put(f, files);
        const Files before = f.Files();
        const auto error = f.OpenFails(KelmarDoc::liomOpen);
        EXPECT_NE(MessageOf(error).find("possibly index is corrupted. Please rebuild the index file."),
                  std::string::npos)
            << list << ": " << MessageOf(error);
        f.index->Close();
        EXPECT_EQ(f.Files(), before) << list;
    }
}

TEST(IndexListDamage, ASoundNewOrFinishedFamilyOpensAsBefore)
{
    const DamageFamily& family = Family();
    {
        FamilyFixture f;
        Put(f, family.closed);
        const Outcome outcome = OpenAndWalk(f);
        EXPECT_EQ(outcome.error, "");
        EXPECT_TRUE(outcome.walked == family.walked);
    }
    {
        // A new family: head records only, and Sections' without an ID counter.
        FamilyFixture f;
        f.Create();
        for (const char* list : kListFiles) {
            if (std::string(list) == "DocPointers")
                continue;
            const auto size = std::filesystem::file_size(f.File(list));
            EXPECT_TRUE(size >= 901 && size <= 905) << list << ": " << size;
        }
        f.Open(KelmarDoc::liomOpen);
        EXPECT_EQ(f.Impl().GetDocInfos()->GetCount(), 0);
    }
}

} // namespace
} // namespace KelmarIdxStreamTest
