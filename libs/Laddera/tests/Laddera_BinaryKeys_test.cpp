#include "Laddera_TestSupport.h"

#include <Laddera_Compares.h>
#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <vosk_BinaryKeys.h>
#include <vosk_StreamWriteCache.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace LadderaTest;
using KelmarIdxStream::DescriptorsByDocInfoID::DocInfoIDKey;
using KelmarIdxStream::DescriptorsByDocInfoID::ElementKey;

vosk::BinaryKey Key(const std::string& hex)
{
    const std::string bytes = Hex(hex);
    return vosk::BinaryKey(bytes.data(), static_cast<int>(bytes.size()));
}
std::string Bytes(const vosk::BinaryKey& key)
{
    return std::string(key.GetBytes(), key.Length());
}

class KeyWriter : public vosk::BinaryKeyWriteStream
{
public:
    KeyWriter() : BinaryKeyWriteStream(1033) {}
    void PutString(const Textura::StringT<char>& s, bool) override { PutRawString(s); }
    void PutString(const Textura::StringT<char16_t>&, bool) override {}
};

TEST(BinaryKeys, ComponentsEncodeInOrderComparableBytes)
{
    struct Case
    {
        std::function<void(KeyWriter&)> put;
        std::string hex;
    };
    const Case cases[] = {
        {[](KeyWriter& w) {
             w.PutRawString("D1");
             w.PutRawString("B7");
             w.Put(5, true);
             w.Put(true);
         },
         "44 31 00 42 37 00 00 00 00 05 01"},
        {[](KeyWriter& w) { w.PutRawString(""); }, "00"},
        {[](KeyWriter& w) { w.Put(1, false); }, "01 00 00 00"},
        {[](KeyWriter& w) { w.Put(-1, true); }, "FF FF FF FF"},
        {[](KeyWriter& w) { w.Put(false); }, "00"},
        {[](KeyWriter& w) { w.Put(1.0, true); }, "BF F0 00 00 00 00 00 00"},
        {[](KeyWriter& w) { w.Put(-1.0, true); }, "40 0F FF FF FF FF FF FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        KeyWriter w;
        c.put(w);
        EXPECT_EQ(Hex(c.hex), Bytes(w.GetBinaryKey()));
    }
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(BinaryKeys, KeysOrderAsUnsignedBytesWithAPrefixFirst)
{
    struct Case
    {
        std::string a, b;
        int order;
    };
    const Case cases[] = {
        {"41 42", "41 42 43", -1}, {"7F", "80", -1},      {"00", "", 1}, {"", "", 0},
        {"41 42", "41 42", 0},     {"FF 00", "FE FF", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(c.order, Sign(Key(c.a).CompareBinaryKey(Key(c.b))));
        EXPECT_EQ(-c.order, Sign(Key(c.b).CompareBinaryKey(Key(c.a))));
        EXPECT_EQ(c.order, Laddera::CompareKeys(Key(c.a), Key(c.b)));
    }
}

TEST(BinaryKeys, IDsWideKeysAndDocInfoKeysCompareThreeWay)
{
    EXPECT_EQ(-1, Laddera::CompareKeys(INT_MIN, INT_MAX)); // no subtraction to overflow
    EXPECT_EQ(1, Laddera::CompareKeys(INT_MAX, INT_MIN));
    EXPECT_EQ(0, Laddera::CompareKeys(INT_MIN, INT_MIN));
    using W = Textura::StringT<char16_t>;
    EXPECT_EQ(-1, Laddera::CompareKeys(W(u"Zone"), W(u"zone")));    // code units, upper case first
    EXPECT_EQ(1, Laddera::CompareKeys(W(u"\xFFFF"), W(u"\xD800"))); // unsigned units
    EXPECT_EQ(-1, Laddera::CompareKeys(W(u"ab"), W(u"abc")));
    EXPECT_EQ(-1, CompareKeys(ElementKey{INT_MIN, Key("FF")}, ElementKey{INT_MAX, Key("00")}));
    EXPECT_EQ(1, CompareKeys(ElementKey{3, Key("42")}, ElementKey{3, Key("41 FF")}));
    EXPECT_EQ(0, CompareKeys(DocInfoIDKey{3}, ElementKey{3, Key("41")}));
    EXPECT_EQ(1, CompareKeys(DocInfoIDKey{INT_MAX}, ElementKey{INT_MIN, Key("41")}));
}

TEST(BinaryKeys, ComponentComparerReadsStringsSkipsIntsAndChecksTheEnds)
{
    vosk::BinaryKey a = Key("41 00 42 00  00 00 00 09  05");
    vosk::BinaryKey b = Key("41 00 42 00  00 00 00 01  07");
    vosk::BinaryKeyComponentComparer c(a, b);
    EXPECT_EQ(0, c.CompareStrings(2));
    c.Skip(0);
    c.Skip(1);
    EXPECT_EQ(-1, c.CompareInt());
    const vosk::BinaryKey shorter = Key("41 00 07");
    const vosk::BinaryKey longer = Key("41 01 07");
    vosk::BinaryKeyComponentComparer d(shorter, longer); // reads the keys in place
    EXPECT_EQ(-1, d.CompareStrings(1));                  // "A" ends before "A\x01"
    const vosk::BinaryKey one = Key("07");
    vosk::BinaryKeyComponentComparer e(one, one);
    EXPECT_EQ(0, e.CompareInt());
    EXPECT_EQ(0u, RaisedText([&] {
                      e.CompareInt();
                  }).find(AssertionHead("m_ptr1 + sizeof(IntType) <= m_endPtr1", "vosk_BinaryKeys")));
    EXPECT_EQ(0u,
              RaisedText([&] { e.Skip(1); }).find(AssertionHead("m_ptr1 <= m_endPtr1", "vosk_BinaryKeys")));
}

TEST(BinaryKeys, CompareAdaptersCompareTheirKeyWithANode)
{
    Backing b;
    KelmarIdxStream::DescriptorsByDocInfoID::SkipListTraits traits;
    Laddera::SkipListT<KelmarIdxStream::DescriptorsByDocInfoID::SkipListTraits> list(&traits);
    list.SetStream(b.Interface());
    auto* node = Append(list, 1, ElementKey{5, Key("41")}, Key("E0"));
    using T = KelmarIdxStream::DescriptorsByDocInfoID::SkipListTraits;
    Holdwell::RefPtr<Laddera::NodeCompare<T>> byDoc(new Laddera::CompareAdapter<T, DocInfoIDKey>({5}));
    Holdwell::RefPtr<Laddera::NodeCompare<T>> before(
        new Laddera::CompareAdapter<T, ElementKey>({5, Key("40")}));
    EXPECT_EQ(0, byDoc->Compare(node));
    EXPECT_EQ(-1, before->Compare(node));
    struct Element : Laddera::ElementCompare<T>
    {
        int Compare(const vosk::BinaryKey& e) override { return Key("E1").CompareBinaryKey(e); }
    } element;
    Holdwell::RefPtr<Laddera::NodeCompare<T>> combined(
        new Laddera::CombinedCompare<T, Element>(byDoc, &element));
    EXPECT_EQ(1, Sign(combined->Compare(node))); // in the document info, after its element
    EXPECT_EQ(0u, RaisedText([&] {
                      byDoc->Compare(nullptr);
                  }).find(AssertionHead("pNode != NULL", "Laddera_Compares")));
}

// A batch of entries by document the list borrows (keys pointing to their binary
// keys, elements by address) leaves the file and the entries that the same batch
// moved into the list leaves: rising keys as records, then a key equal to one of them
// and one below, which the list copies into nodes, in a second transaction too.
TEST(BinaryKeys, EntriesByDocumentBorrowedLeaveTheFileOfEntriesMovedIn)
{
    using T = KelmarIdxStream::DescriptorsByDocInfoID::SkipListTraits;
    using KelmarIdxStream::DescriptorsByDocInfoID::BorrowedKey;
    const std::vector<std::vector<std::pair<int, std::string>>> batches = {
        {{1, "41"}, {1, "41 42"}, {2, "30"}, {7, "41"}, {7, "41"}, {3, "50"}, {9, "00"}},
        {{4, "41"}, {9, "01"}, {12, "41 42 43"}}};
    const auto build = [&](bool borrowed) {
        Backing b;
        T traits;
        std::string walked;
        for (const auto& batch : batches) {
            Laddera::SkipListT<T> list(&traits);
            list.SetStream(b.Interface());
            std::uint32_t state = 99u;
            list.SetLevelSource([&state] {
                state = state * 1103515245u + 12345u;
                return static_cast<std::int32_t>(state >> 1);
            });
            Laddera::TransactionT<T> t(&list);
            Laddera::SkipListT<T>::InsertPoint point;
            std::vector<vosk::BinaryKey> values;
            for (const auto& entry : batch)
                values.push_back(Key(entry.second));
            int created = 0;
            if (borrowed) {
                std::vector<BorrowedKey> keys;
                std::vector<const vosk::BinaryKey*> elements;
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    keys.push_back(BorrowedKey{batch[i].first, &values[i]});
                    elements.push_back(&values[i]);
                }
                created = list.AppendBorrowedRecords(&point, keys.data(), elements.data(),
                                                     static_cast<int>(keys.size()));
            } else {
                std::vector<ElementKey> keys;
                for (std::size_t i = 0; i < batch.size(); ++i)
                    keys.push_back(ElementKey{batch[i].first, values[i]});
                std::vector<vosk::BinaryKey> elements = values;
                created = list.AppendMovedRecords(&point, keys.data(), elements.data(), static_cast<int>(keys.size()));
            }
            point.Clear();
            t.Commit();
            EXPECT_NO_THROW(list.CheckInvariants("by document"));
            walked += std::to_string(created) + ":";
            for (auto cursor = list.GetFirst(); cursor.HasElement(); cursor.MoveNext())
                walked += " " + std::to_string(cursor.GetElement().Length()) + Bytes(cursor.GetElement());
            walked += ";";
        }
        std::string bytes = b.Bytes();
        std::fill(bytes.begin() + 1, bytes.begin() + 9, '\0'); // the change stamp
        return std::make_pair(bytes, walked);
    };
    const auto moved = build(false);
    const auto borrowed = build(true);
    EXPECT_EQ(moved.second, borrowed.second);
    EXPECT_TRUE(moved.first == borrowed.first);
    EXPECT_NE(std::string::npos, moved.second.find("6: "));
}

TEST(StreamWriteCache, WritesEveryQueuedRecordOnceAndSkipsEmptiedOnes)
{
    Backing b(std::string(8, '.'));
    vosk::StreamWriteCache cache;
    vosk::StreamWriteCacheElement* found = nullptr;
    EXPECT_FALSE(cache.Find(0, found));
    cache.Flush(b.stream); // nothing queued: nothing written
    EXPECT_TRUE(b.Core().m_Log.entries.empty());
    cache.Add({6, "zz"});
    cache.Add({1, "ab"});
    cache.Add({4, "xx"});
    ASSERT_TRUE(cache.Find(4, found));
    found->m_Bytes.Empty();
    int visited = 0;
    cache.OnBeforeFlushData = &visited;
    cache.OnBeforeFlush = [](void* data, void*, vosk::StreamWriteCacheElement*) {
        ++*static_cast<int*>(data);
    };
    cache.BeforeFlush();
    EXPECT_EQ(2, visited); // not the emptied one
    cache.Flush(b.stream);
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_EQ(".ab...zz", b.Bytes());
    EXPECT_EQ((std::vector<std::string>{"w1+2", "w6+2"}), b.Core().m_Log.entries);
}

// Records that lie end to end go out as one write; a gap or an emptied record
// between them starts a new one.
TEST(StreamWriteCache, RecordsEndToEndAreWrittenAsOneRun)
{
    Backing b(std::string(12, '.'));
    vosk::StreamWriteCache cache;
    cache.Add({4, "cc"});
    cache.Add({0, "aa"});
    cache.Add({2, "b"});
    cache.Add({3, "X"});
    cache.Add({6, "dd"});
    cache.Add({9, "e"});
    cache.Add({10, "f"});
    vosk::StreamWriteCacheElement* found = nullptr;
    ASSERT_TRUE(cache.Find(3, found));
    found->m_Bytes.Empty();
    cache.Flush(b.stream);
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_EQ("aab.ccdd.ef.", b.Bytes());
    EXPECT_EQ((std::vector<std::string>{"w0+3", "w4+4", "w9+2"}), b.Core().m_Log.entries);
}

// Given the bytes between, records close together go out in one write as well.
TEST(StreamWriteCache, AShortGapThatTheOwnerFillsJoinsTwoRuns)
{
    Backing b(std::string(8210, '.'));
    vosk::StreamWriteCache cache;
    cache.Add({0, "aa"});
    cache.Add({5, "bb"});
    cache.Add({4096 + 7, "cc"}); // a gap of 4096 bytes: still joined
    cache.Add({8202, "d"});      // a gap of 4097 bytes: a new write
    std::vector<std::string> asked;
    cache.Flush(b.stream, [&](std::int64_t position, char* bytes, int count) {
        asked.push_back(std::to_string(position) + "+" + std::to_string(count));
        std::memset(bytes, '-', static_cast<std::size_t>(count));
        return true;
    });
    EXPECT_EQ((std::vector<std::string>{"2+3", "7+4096"}), asked);
    EXPECT_EQ((std::vector<std::string>{"w0+4105", "w8202+1"}), b.Core().m_Log.entries);
    EXPECT_EQ("aa---bb" + std::string(4096, '-') + "cc", b.Bytes().substr(0, 4105));
    EXPECT_EQ('d', b.Bytes()[8202]);
    // Refused gaps leave the records apart.
    b.Core().m_Log = {};
    cache.Add({0, "xx"});
    cache.Add({3, "y"});
    cache.Add({4, "z"});
    cache.Flush(b.stream, [](std::int64_t, char*, int) { return false; });
    EXPECT_EQ((std::vector<std::string>{"w0+2", "w3+2"}), b.Core().m_Log.entries);
    EXPECT_EQ("xx-yz", b.Bytes().substr(0, 5));
}

} // namespace
