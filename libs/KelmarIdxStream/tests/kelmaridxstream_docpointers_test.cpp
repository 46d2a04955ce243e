#include "kelmaridxstream_TestSupport.h"

#include "Laddera_StreamListSupport.h"

#include <Faulter_Errors.h>
#include <vosk_Transactions.h>
#include <zunt_Functor.h>

#include <gmock/gmock.h>

#include <cstring>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::DocPointer;
using KelmarIdxStream::DocPointerStreamList;
using KelmarIdxStream::DocPointerStreamListIterator;
using KelmarIdxStream::DocPointerStreamListStorage;
using KelmarIdxStream::DocPointerStreamListTraits;
using KelmarIdxStream::DocPointerStreamListUpdate;

using LadderaTest::PageHeader;

TEST(DocPointerRecord, IsItsTwentyTwoBytesAndShowsItsFields)
{
    static_assert(sizeof(DocPointer) == 22);
    const DocPointer full(1, 2, 3, 4, 5, false);
    // struct.pack('<iiiiiBB', 1, 2, 3, 4, 5, 0, 0)
    EXPECT_EQ(Hex(reinterpret_cast<const char*>(&full), 22),
              "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 00 00");
    EXPECT_EQ(
        KelmarIdxStream::DebugText(DocPointer()),
        "DocPointer(DescriptorID=0, DocInfoID=0, BlockInfoID=0, TermAdjacency=0, ZoneID=0, IsReliable=true)");
    EXPECT_EQ(KelmarIdxStream::DebugText(full), "DocPointer(DescriptorID=1, DocInfoID=2, BlockInfoID=3, "
                                                "TermAdjacency=5, ZoneID=4, IsReliable=false)");
    // The order is the documents' alone.
    EXPECT_EQ(KelmarIdxStream::CompareDocPointers(DocPointer(9, 2, 0, 0, 0, true),
                                                  DocPointer(1, 2, 7, 7, 7, false)),
              0);
    EXPECT_LT(KelmarIdxStream::CompareDocPointers(DocPointer(0, INT32_MIN, 0, 0, 0, true),
                                                  DocPointer(0, 1, 0, 0, 0, true)),
              0);
}

// The DocPointers file of a test index, appended to and read back through lists.
struct FileFixture : IndexFixture
{
    std::filesystem::path Path() const { return folder.Root() / "DocPointers"; }
    std::string Bytes() const { return KelmarTest::ReadFile(Path()); }
    DocPointerStreamListStorage& Storage() { return index->DocPointers(); }
    void Append(DocPointerStreamList& list, int from, int count)
    {
        DocPointerStreamListUpdate update(&list, "test", __LINE__);
        for (int i = from; i < from + count; ++i)
            update.Add(DocPointer(1, i, i, 0, 0, true));
    }
    static std::vector<int> Docs(DocPointerStreamList& list)
    {
        std::vector<int> docs;
        if (list.GetFirstPage() != -1)
            for (DocPointerStreamListIterator it(&list, false); !it.AtEnd(); it.Next())
                docs.push_back(static_cast<int>(it.cref_At().DocInfoID));
        return docs;
    }
};

TEST(DocPointersFile, ANewFileIsItsThirtyByteHeaderAndASignatureCutShortIsRefused)
{
    FileFixture f;
    const std::string bytes = f.Bytes();
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(Hex(bytes.substr(0, 1)), "01");
    EXPECT_EQ(bytes.substr(9), Bytes("00 00 00 00") + "DocPointerStorage");
    EXPECT_EQ(f.Storage().GetEndPos(), 30);
    EXPECT_EQ(f.Storage().GetTimeStamp().GetValue(), [&] {
        long long stamp = 0;
        std::memcpy(&stamp, bytes.data() + 1, 8);
        return stamp;
    }());

    const std::string invalid = "DocPointer Storage File has invalid signature";
    for (const std::string& damaged : {bytes.substr(0, 23), bytes.substr(0, 29) + "g", bytes.substr(0, 13)}) {
        KelmarTest::WriteFile(f.Path(), damaged);
        DocPointerStreamListTraits traits(f.index.Get());
        DocPointerStreamListStorage storage(&traits);
        EXPECT_EQ(RaisedText([&] { storage.Attach(f.index->DocPointers().GetStream()); }), invalid)
            << damaged.size();
    }
}

// Positions and sizes as Python computes them: 30 + (20 + 22 * 1000) * k.
TEST(DocPointersFile, AppendsFillPagesOfAThousandAndRemovalsUnlinkWithoutShrinking)
{
    FileFixture f;
    DocPointerStreamList list(&f.Storage());
    f.Append(list, 0, 2500);
    std::string bytes = f.Bytes();
    ASSERT_EQ(bytes.size(), 55090u);
    EXPECT_EQ(bytes.substr(30, 20), PageHeader(-1, 22050, 1000));
    EXPECT_EQ(bytes.substr(22050, 20), PageHeader(30, 44070, 1000));
    EXPECT_EQ(bytes.substr(44070, 20), PageHeader(22050, -1, 500));
    EXPECT_EQ(Hex(bytes.substr(9, 4)), "C4 09 00 00"); // 2500
    EXPECT_EQ(Hex(bytes.substr(0, 1)), "01");
    EXPECT_EQ(list.GetCount(), 2500);
    EXPECT_EQ(list.GetFirstPage(), 30);
    EXPECT_EQ(list.GetLastPage(), 44070);

    // A second update links the old last page and the new one both ways.
    f.Append(list, 2500, 2);
    bytes = f.Bytes();
    EXPECT_EQ(bytes.substr(44070, 20), PageHeader(22050, 55090, 500));
    EXPECT_EQ(bytes.substr(55090, 20), PageHeader(44070, -1, 2));
    EXPECT_EQ(Hex(bytes.substr(9, 4)), "C6 09 00 00");

    // The middle page goes: its neighbours point at each other, nothing shrinks.
    const std::string middle = bytes.substr(22050, 22020);
    EXPECT_EQ(list.RemoveAll([](const DocPointer& d) { return d.DocInfoID >= 1000 && d.DocInfoID < 2000; }),
              1000);
    bytes = f.Bytes();
    EXPECT_EQ(bytes.size(), 55154u);
    EXPECT_EQ(bytes.substr(30, 20), PageHeader(-1, 44070, 1000));
    EXPECT_EQ(bytes.substr(44070, 20), PageHeader(30, 55090, 500));
    EXPECT_EQ(bytes.substr(22050, 22020), middle);
    EXPECT_EQ(Hex(bytes.substr(9, 4)), "C6 09 00 00");
    EXPECT_EQ(list.GetCount(), 1502);
    const std::vector<int> docs = FileFixture::Docs(list);
    ASSERT_EQ(docs.size(), 1502u);
    EXPECT_EQ(docs[999], 999);
    EXPECT_EQ(docs[1000], 2000);
}

TEST(DocPointersTransactions, WaitInTheCacheUntilTheOutermostCommitAndRollBackByteForByte)
{
    FileFixture f;
    DocPointerStreamList list(&f.Storage());
    f.Append(list, 0, 3);
    const std::string before = f.Bytes();
    using Guard = vosk::TransactionT<vosk::SupportTransactions*>;
    {
        Guard outer(&f.Storage());
        Guard inner(&f.Storage());
        f.Append(list, 3, 2); // a new page and a link in the old one
        list.RemoveAll([](const DocPointer& d) { return d.DocInfoID == 0; }); // a rewritten page
        EXPECT_EQ(f.Storage().GetQueuedPageCount(), 2);
        EXPECT_EQ(FileFixture::Docs(list), (std::vector<int>{1, 2, 3, 4}));
        inner.Commit();
        EXPECT_EQ(f.Bytes(), before);
        // The guard rolls back what is still open when it goes.
    }
    EXPECT_EQ(f.Bytes(), before);
    EXPECT_EQ(f.Storage().GetEndPos(), static_cast<long long>(before.size()));
    EXPECT_EQ(f.Storage().GetElementCount(), 3);

    list.Restore(3, 30, 30);
    Guard t(&f.Storage());
    f.Append(list, 3, 2);
    EXPECT_EQ(f.Bytes(), before);
    t.Commit();
    const std::string after = f.Bytes();
    EXPECT_EQ(after.size(), before.size() + 20 + 44);
    EXPECT_EQ(after.substr(30, 20), PageHeader(-1, 116, 3));
    EXPECT_EQ(Hex(after.substr(0, 1)), "01");
    EXPECT_EQ(Hex(after.substr(9, 4)), "05 00 00 00");
    EXPECT_EQ(FileFixture::Docs(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_THAT(RaisedText([&] { t.Commit(); }), ::testing::Not(::testing::IsEmpty()));
    EXPECT_EQ(f.Bytes(), after);
}

TEST(DocPointersStorage, AStoreNotYetOpenedHoldsNothing)
{
    const TestIndexPtr index = NewTestIndex(Definitions());
    DocPointerStreamListTraits traits(index.Get());
    const DocPointerStreamListStorage storage(&traits);
    EXPECT_EQ(storage.GetTraits(), &traits);
    EXPECT_TRUE(storage.GetStream().IsNull());
    EXPECT_TRUE(storage.IsConsistent());
    EXPECT_EQ(storage.GetTimeStamp().GetValue(), 0);
    EXPECT_EQ(storage.GetElementCount(), 0);
    EXPECT_EQ(storage.GetEndPos(), 0);
    EXPECT_EQ(storage.GetQueuedPageCount(), 0);
    EXPECT_FALSE(const_cast<DocPointerStreamListStorage&>(storage).InTransaction());
    EXPECT_EQ(traits.GetIndex_(), index.Get());
    EXPECT_EQ(traits.GetIndex().Get(), index.Get());
    EXPECT_THAT(RaisedText([] { DocPointerStreamListTraits none(nullptr); }),
                ::testing::StartsWith(KelmarTest::AssertionHead("pIndex != NULL") +
                                      "source\\kelmaridxstream_docpointers\r\n"));
}

// ---- the guarded calls the index runs through the exception guard ----

struct Closable
{
    int closed = 0;
    void Close()
    {
        ++closed;
        Faulter::ThrowException("cannot close %s", "index");
    }
};

const String* g_pChecked = nullptr;
void CheckIndex(const String& name, bool& valid)
{
    g_pChecked = &name;
    valid = name == String(u"good");
}

TEST(GuardedCalls, AClosureThatRaisesComesBackAsInformationAndTheCheckGetsBothArguments)
{
    Closable closable;
    const zunt::FunctorT<zunt::ClosureT<Closable>, zunt::ParamTraitsT<>> close(
        zunt::ClosureT<Closable>(&closable, &Closable::Close));
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecute_(&close, nullptr, info);
    ASSERT_FALSE(info.IsNull());
    EXPECT_EQ(KelmarTest::Written(*info), "cannot close index");
    EXPECT_EQ(closable.closed, 1);

    using CheckFunctor =
        zunt::FunctorT<void (*)(const String&, bool&), zunt::ParamTraitsT<String, zunt::RefParam<bool>>>;
    const CheckFunctor check(&CheckIndex);
    const String name(u"good");
    bool valid = false;
    zunt::ParamTraitsT<String, zunt::RefParam<bool>>::Holder pack{&name, &valid};
    info.Reset();
    Faulter::SafeExecute_(&check, &pack, info);
    EXPECT_TRUE(info.IsNull());
    EXPECT_TRUE(valid);
    EXPECT_EQ(g_pChecked, &name); // the very string, not a copy
}

} // namespace
} // namespace KelmarIdxStreamTest
