/*
 * Checks the cursors that turn stored doc pointers into term hits, over one descriptor of 1200
 * records. TermHitFixture puts a RecordingCursor beneath the TermHitCursor under test, so a test
 * sees both the hits delivered to its array and the batch sizes asked of the doc-pointer cursor. A
 * TermHitCursor made from the non-const pointer shares that cursor's position, while one made from
 * the const pointer moves on its own. The last test closes the index while cursors on it are still
 * held.
 */
#include "kelmaridxstream_CursorSupport.h"

#include <KelmarIdxStream_TermHitCursors.h>

#include <vosk_Arrays.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdx::ITermHitCursor;
using KelmarIdxStream::DocPointer;
using KelmarIdxStream::DocPointerCursorPtr;
using KelmarIdxStream::DocPointerCursorPtrC;
using KelmarIdxStream::TermHitCursor;

using Hits = vosk::ArrayT<KelmarIdx::TermHitPtr>;
using HitInserter = vosk::ArrayInserterT<KelmarIdx::TermHitPtr>;

// Keeps the order and any duplicates, so comparisons also check the direction of a fetch.
std::vector<int> DocsOf(const Hits& hits)
{
    std::vector<int> docs;
    for (int i = 0; i < hits.Count(); ++i)
        docs.push_back(hits[i]->GetDocInfoID());
    return docs;
}

// The end is exclusive and tested with !=, so the step must land on it exactly: Range(1200, 0, -1)
// gives 1200 down to 1, but a step that jumps over the end would not stop there.
std::vector<int> Range(int from, int to, int step = 1)
{
    std::vector<int> out;
    for (int i = from; i != to; i += step)
        out.push_back(i);
    return out;
}

// A stream cursor that records the capacity of every batch it is asked for.
class RecordingCursor : public KelmarIdxStream::DocPointerStreamCursor
{
public:
    RecordingCursor(KelmarIdxStream::Index* index, const KelmarIdxStream::DescriptorPtrC& descriptor)
        : DocPointerStreamCursor(
              index, descriptor,
              KelmarIdxStream::DocPointerStreamListIterator(&descriptor->GetDocPointerStreamList(), false))
    {}
    using DocPointerStreamCursor::GetNextElements;
    using DocPointerStreamCursor::GetPrevElements;
    int GetNextElements(DocPointer* buffer, int capacity) override
    {
        batches.push_back(capacity);
        return DocPointerStreamCursor::GetNextElements(buffer, capacity);
    }
    int GetPrevElements(DocPointer* buffer, int capacity) override
    {
        // Backward requests are recorded as negative numbers, so one list shows both size and
        // direction.
        batches.push_back(-capacity);
        return DocPointerStreamCursor::GetPrevElements(buffer, capacity);
    }
    std::vector<int> batches;
};

struct TermHitFixture : CursorFixture
{
    // 1200 doc pointers of documents 1 to 1200, in pages of 1000 and 200.
    KelmarIdxStream::DescriptorPtr d = [this] {
        // The last argument is true for even documents, which are the ones the reliable matcher
        // picks in the tests below.
        std::vector<DocPointer> records;
        for (int doc = 1; doc <= 1200; ++doc)
            records.push_back(Rec(doc, false, doc % 2 == 0));
        return Over(Kind::Paged, records, 1000);
    }();
    // A plain pointer to the object that cursor holds, kept to read its batches. The members are
    // initialized in the order declared, so index and d must come before it, and cursor after it.
    RecordingCursor* recording = new Holdwell::UnknownImplT<RecordingCursor>(index.Get(), d);
    DocPointerCursorPtr cursor{recording};
    Hits hits;
    HitInserter inserter{&hits};

    // Peeks, so asking for the position does not move the cursor. The result is used unchecked, so
    // a doc pointer must lie at or after the position.
    int Position() const { return cursor->PeekThisOrNextDocPointer()->GetDocInfoID(); }
};

TEST(TermHitCursors, FetchForwardInBatchesOfAtMost512)
{
    TermHitFixture f;
    f.cursor->MoveFirst();
    const auto hits = TermHitCursor::Create(f.cursor);
    hits->GetNextElements(f.inserter, 1000);
    // A limit of 1000 is split into a full batch of 512 and the remaining 488, so the cursor never
    // reads past the last hit wanted.
    EXPECT_EQ(f.recording->batches, (std::vector<int>{512, 488}));
    EXPECT_EQ(DocsOf(f.hits), Range(1, 1001));
    EXPECT_EQ(f.Position(), 1001); // the shared doc-pointer cursor moved with it
    EXPECT_EQ(f.index->TermHitsCreated(), 1000);

    // Count 0 empties the target and moves nothing.
    hits->GetNextElements(f.inserter, 0);
    EXPECT_EQ(f.hits.Count(), 0);
    EXPECT_EQ(f.Position(), 1001);
    // Without a limit to the end, then nothing more.
    hits->GetNextElements(f.inserter, -1);
    EXPECT_EQ(DocsOf(f.hits), Range(1001, 1201));
    EXPECT_TRUE(hits->AtEnd());
    hits->GetNextElements(f.inserter, -1);
    EXPECT_EQ(f.hits.Count(), 0);
    // A matcher takes the reliable ones, even documents only.
    hits->MoveFirst();
    // The limit counts the hits that match, not the records passed over: three hits take the fetch
    // through documents 1 to 6.
    hits->GetNextElements(f.inserter, KelmarIdx::CreateMatchReliableIndexItem(), 3);
    EXPECT_EQ(DocsOf(f.hits), (std::vector<int>{2, 4, 6}));
}

TEST(TermHitCursors, FetchBackwardToTheFirstRecordAndEnd)
{
    TermHitFixture f;
    f.cursor->MoveLast();
    const auto hits = TermHitCursor::Create(f.cursor);
    hits->GetPrevElements(f.inserter, -1);
    EXPECT_EQ(DocsOf(f.hits), Range(1200, 0, -1));
    // Without a limit the full capacity is asked for each time, though the third batch finds just
    // the 176 records left after 1024.
    EXPECT_EQ(f.recording->batches, (std::vector<int>{-512, -512, -512}));
    // AtStart means moved back past the first record; AtFirst, below, means standing on it, where
    // there is still one hit to deliver.
    EXPECT_TRUE(hits->AtStart());
    hits->GetPrevElements(f.inserter, 5); // at start: emptied, nothing asked for
    EXPECT_EQ(f.hits.Count(), 0);
    EXPECT_EQ(f.recording->batches.size(), 3u);

    // On the first record a backward fetch delivers it; a count above what is left
    // ends there too.
    hits->MoveFirst();
    hits->MoveNext(2);
    // A backward fetch begins with the current record, here document 3 after two steps from
    // document 1.
    hits->GetPrevElements(f.inserter, 10);
    EXPECT_EQ(DocsOf(f.hits), (std::vector<int>{3, 2, 1}));
    hits->MoveFirst();
    EXPECT_TRUE(hits->AtFirst());
    hits->GetPrevElements(f.inserter, -1);
    EXPECT_EQ(DocsOf(f.hits), (std::vector<int>{1}));
    hits->MoveLast();
    hits->GetPrevElements(f.inserter, KelmarIdx::CreateMatchReliableIndexItem(), 2);
    EXPECT_EQ(DocsOf(f.hits), (std::vector<int>{1200, 1198}));
}

TEST(TermHitCursors, ConstCursorsClonesPeeksAndIdentities)
{
    TermHitFixture f;
    f.cursor->MoveFirst();
    const auto apart = TermHitCursor::Create(DocPointerCursorPtrC(f.cursor));
    apart->MoveNext(5);
    apart->GetNextElements(f.inserter, 10);
    apart->MoveLast();
    EXPECT_EQ(f.Position(), 1); // the const cursor stays where it was

    // Made from the non-const pointer, this one shares f.cursor, so its moves show in
    // f.Position().
    const auto hits = TermHitCursor::Create(f.cursor);
    hits->MoveNext(4);
    EXPECT_EQ(hits->PeekTermHit()->GetDocInfoID(), 5);
    hits->PeekNextElements(f.inserter, 3);
    EXPECT_EQ(DocsOf(f.hits), (std::vector<int>{5, 6, 7}));
    // Each peek puts the position back, so this one starts from document 5 again and not from
    // where the forward peek ended.
    hits->PeekPrevElements(f.inserter, 2);
    EXPECT_EQ(DocsOf(f.hits), (std::vector<int>{5, 4}));
    EXPECT_EQ(f.Position(), 5);

    const Holdwell::CoPtr<vosk::IObjectWithID> a(hits);
    const Holdwell::CoPtr<vosk::IObjectWithID> b(hits->CreateClone());
    // The identity belongs to the cursor object, not to its place: a clone at the same position
    // has an ID of its own.
    EXPECT_NE(Text(a->GetID()), Text(b->GetID()));
    EXPECT_EQ(a->GetID().Length(), 36);
    EXPECT_EQ(a->CompareID(Holdwell::CoPtrC<vosk::IObjectWithID>(a)), 0);
    // Swapping the two sides must flip the sign, whichever of the two IDs is the greater.
    EXPECT_EQ(a->CompareID(Holdwell::CoPtrC<vosk::IObjectWithID>(b)),
              -b->CompareID(Holdwell::CoPtrC<vosk::IObjectWithID>(a)));
    EXPECT_EQ(a->GetIDHashValue(), a->GetID().GetHashValue());
    EXPECT_EQ(Holdwell::CoPtr<ITermHitCursor>(b)->PeekTermHit()->GetDocInfoID(), 5);
}

TEST(TermHitCursors, DescriptorsHandThemOutAtEitherEndAndAClosedIndexEmptiesThem)
{
    TermHitFixture f;
    const auto first = f.d->GetTermHitsBegin();
    const auto last = f.d->GetTermHitsEnd();
    EXPECT_TRUE(first->AtFirst());
    EXPECT_TRUE(last->AtLast());
    EXPECT_EQ(last->PeekTermHit()->GetDocInfoID(), 1200);
    EXPECT_EQ(first->GetIndex().Get(), static_cast<KelmarIdx::IIndex*>(f.index.Get()));

    // The cursors outlive the closing and must answer as empty ones, at the end and at the start
    // at once, with no index.
    f.index->Close();
    EXPECT_TRUE(first->AtEnd());
    EXPECT_TRUE(first->AtStart());
    EXPECT_TRUE(first->GetIndex().IsNull());
    // Puts a hit in the array first, so that the count of 0 proves that a fetch on a closed index
    // still empties its target.
    f.hits.Add(KelmarIdx::CreateTermHit());
    first->GetNextElements(f.inserter, -1);
    EXPECT_EQ(f.hits.Count(), 0);
    last->GetPrevElements(f.inserter, -1);
    EXPECT_EQ(f.hits.Count(), 0);
}

} // namespace
} // namespace KelmarIdxStreamTest
