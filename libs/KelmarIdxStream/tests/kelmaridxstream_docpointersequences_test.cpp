/*
 * Checks that doc-pointer sequences over descriptors and arrays, and the filters and merges
 * stacked on them, give the same elements through each way of reading: GetNext, Peek, a clone, and
 * blocks from GetNextRecords. Most tests build records with small helpers, wrap them in a
 * sequence, drain it to text and compare that with a list written by hand, a plain search through
 * a std::set, or the result of vosk's own sequences. Array sequences yield from the last record to
 * the first, so expected lists run opposite to the records given. Reading consumes a sequence,
 * which is why the tests clone or rebuild their inputs before a second pass.
 */
#include "kelmaridxstream_CursorSupport.h"

#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_DocPointerSequences.h>
#include <KelmarIdxStream_Sections.h>

#include <vosk_SortedSequences.h>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::DocPointer;
using SequencePtr = Holdwell::CoPtr<vosk::ISequence>;
using Element = Holdwell::CoPtr<IUnknown>;

// The result points at the same Stop object as the argument. A test can therefore set stop or
// stopAt after handing the status over, and the sequence sees the change at its next poll.
Holdwell::CoPtr<vosk::IQueryTerminateStatus> AsStatus(const Holdwell::CoPtr<Holdwell::UnknownImplT<Stop>>& s)
{
    return Holdwell::CoPtr<vosk::IQueryTerminateStatus>(s);
}

// "doc" of a doc-pointer object, or "block/zone/adjacency" with `place`.
std::string Show(const Element& element, bool place = false)
{
    // Reads the element through the doc-pointer interface, so whatever a sequence under test
    // yields must offer it.
    const KelmarIdxStream::DocPointerObjectPtr d(element);
    if (!place)
        return std::to_string(d->GetDocInfoID());
    return std::to_string(d->GetBlockInfoID()) + "/" + std::to_string(d->GetZoneID()) + "/" +
           std::to_string(d->GetTermAdjacency());
}

// Every element GetNext still gives.
std::vector<std::string> Drain(const SequencePtr& sequence, bool place = false)
{
    // Consumes the sequence, so pass a clone when the original is still needed. With `place`, an
    // element in block 5, zone 2 at adjacency 7 is shown as "5/2/7"; without it only the document
    // number is shown.
    std::vector<std::string> shown;
    Element element;
    while (sequence->GetNext(element))
        shown.push_back(Show(element, place));
    // The real end clears the element, while a stop leaves it as it was. The null check thus tells
    // a sequence that ran out from one that was interrupted.
    EXPECT_TRUE(element.IsNull());
    EXPECT_TRUE(sequence->AtEnd());
    return shown;
}

using Docs = std::vector<std::string>;

DocPointer At(int block, int zone, int adjacency, int doc = 1)
{
    // The constructor wants the document before the place, whereas At takes it last so that it can
    // be left out. Descriptor 1 is a fixed filler: At(41, 1, 1, 4) is block 41, zone 1, adjacency
    // 1 in document 4.
    return DocPointer(1, doc, block, zone, adjacency, true);
}

KelmarIdxStream::DocPointerArrayPtr Records(const std::vector<DocPointer>& records)
{
    // An empty list still gives an array object, just one without elements. That is a different
    // input from a null array pointer, and the array test below tries both.
    KelmarIdxStream::DocPointerArrayPtr array(new KelmarIdxStream::DocPointerArray);
    for (const DocPointer& record : records)
        array->Add(record);
    return array;
}

TEST(DocPointerSequences, ADescriptorYieldsItsDocPointersFromTheLastStoredOnSkippingDeletedDocuments)
{
    // Each kind of descriptor from the support header has to give the same results, so the whole
    // scenario is repeated with a fresh fixture per kind; the trace names the kind that failed.
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        CursorFixture f;
        EXPECT_EQ(Drain(f.Over(kind, {Rec(1), Rec(2), Rec(3)})->GetDocPointerSequence()),
                  (Docs{"3", "2", "1"}));
        // The mark is on the index, not on a descriptor, so it holds for the descriptors built
        // after it in this fixture. Of 1, 2, 3 and 4, document 2 drops out through the mark and 4
        // through the second argument of its Rec, which leaves 3 and 1.
        f.index->MarkDocInfoDeleted(2);
        EXPECT_EQ(Drain(f.Over(kind, {Rec(1), Rec(2), Rec(3), Rec(4, true)})->GetDocPointerSequence()),
                  (Docs{"3", "1"}));
        // The only record belongs to the deleted document. AtEnd must already be true before
        // anything is read, so it has to look past skipped records and not merely ask whether
        // records are stored.
        EXPECT_TRUE(f.Over(kind, {Rec(2)})->GetDocPointerSequence()->AtEnd());
    }
}

TEST(DocPointerSequences, ArraySequencesWalkFromTheLastElementDown)
{
    CursorFixture f;
    const struct
    {
        // The first case leaves this pointer null and the second points it at an empty array; both
        // must act as an empty sequence.
        KelmarIdxStream::DocPointerArrayPtr records;
        Docs yields;
    } cases[] = {
        {{}, {}},
        {Records({}), {}},
        {Records({Rec(1), Rec(2), Rec(3)}), {"3", "2", "1"}},
    };
    for (const auto& c : cases) {
        const SequencePtr sequence =
            KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), c.records);
        // Has to come before Drain, which leaves any sequence at its end and would make this check
        // meaningless.
        EXPECT_EQ(sequence->AtEnd(), c.yields.empty());
        EXPECT_EQ(Drain(sequence), c.yields);
    }
}

// What the two plain sequences share, run on both.
struct PlainSequences : CursorFixture
{
    std::vector<SequencePtr> Over123()
    {
        // The order matters to the callers: index 0 is the descriptor's sequence and index 1 the
        // array's. The swap test pairs its own list with this one by position. New sequences are
        // made on each call, so one test's reading does not use up another's.
        return {
            Over(Kind::Paged, {Rec(1), Rec(2), Rec(3)})->GetDocPointerSequence(),
            KelmarIdxStream::ArrayDocPointerSequence::Create(index.Get(), Records({Rec(1), Rec(2), Rec(3)}))};
    }
};

TEST(DocPointerSequences, PeekStaysClonesGoOnTheirOwnAndATerminatedQueryYieldsNothing)
{
    PlainSequences f;
    for (const SequencePtr& sequence : f.Over123()) {
        Element element;
        // Peek followed by GetNext must show the same "3": a Peek that moved would make GetNext
        // give "2".
        EXPECT_TRUE(sequence->Peek(element));
        EXPECT_EQ(Show(element), "3");
        EXPECT_TRUE(sequence->GetNext(element));
        EXPECT_EQ(Show(element), "3");
        // Taken after one element was read, so the clone starts at "2". Draining it must leave the
        // original where it is, which the AtEnd check after it confirms.
        const SequencePtr clone = sequence->Clone();
        EXPECT_EQ(Drain(clone), (Docs{"2", "1"}));
        EXPECT_FALSE(sequence->AtEnd());

        const auto stop = NewStop();
        sequence->SetTerminateStatus(AsStatus(stop));
        const SequencePtr stoppedClone = sequence->Clone(); // shares the status
        // Set only after the clone was made, so the clone can notice it only through the status
        // object it shares with the original.
        stop->stop = true;
        for (const SequencePtr& s : {sequence, stoppedClone}) {
            EXPECT_FALSE(s->GetNext(element));
            EXPECT_FALSE(s->Peek(element));
            EXPECT_EQ(Show(element), "3"); // left as it was
        }
        // A stop is not remembered by the sequence: once the flag is cleared, reading goes on at
        // "2", the element that was next when it was stopped. Nothing was skipped by the refused
        // calls.
        stop->stop = false;
        EXPECT_EQ(Drain(sequence), (Docs{"2", "1"}));
        // An empty status pointer is a valid argument too and must not raise.
        sequence->SetTerminateStatus({});
    }
}

TEST(DocPointerSequences, SwapExchangesWithItsOwnClassOnlyAndDebugTextsNameTheClass)
{
    PlainSequences f;
    // Position i holds the same class in `a` and `b`, so a[i] and b[i] may swap while a[i] and b[1
    // - i] may not. At index 0 the two descriptors are of different kinds, Paged and Inline, and
    // still swap, because what counts is the class of the sequence.
    const std::vector<SequencePtr> a = f.Over123();
    const std::vector<SequencePtr> b = {
        f.Over(Kind::Inline, {Rec(7)})->GetDocPointerSequence(),
        KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records({Rec(7)}))};
    for (int i = 0; i < 2; ++i) {
        // Swap exchanges the whole state: a[i], which stood before 3, 2, 1, now gives the single
        // 7, and b[i] gives the three.
        a[i]->Swap(b[i]);
        EXPECT_EQ(Drain(a[i]), (Docs{"7"}));
        EXPECT_EQ(Drain(b[i]), (Docs{"3", "2", "1"}));
        // Crosses the two classes, descriptor against array, and must raise an error. Only the
        // start of the message is compared, so the rest of its wording may change.
        EXPECT_THAT(RaisedText([&] { a[i]->Swap(b[1 - i]); }), ::testing::StartsWith("Could not cast from"));
    }
    EXPECT_EQ(KelmarTest::Narrow(Streams::GetTextDebug(Element(a[0]))), "DocPointerSequence{}");
    EXPECT_EQ(KelmarTest::Narrow(Streams::GetTextDebug(Element(a[1]))), "ArrayDocPointerSequence{}");
}

// The record filters over both plain sequences: blocks of records give what the
// objects give one by one, after a Peek too; clones go on their own; a stop stops.
TEST(DocPointerRecordFilters, BlocksOfRecordsGiveWhatTheObjectsGive)
{
    PlainSequences f;
    // Read from the last, these come out as 4, 3, 3, 2, 2, 1. Dropping repeats gives 4, 3, 2, 1,
    // and leaving out documents 2 and 4 gives 3, 3, 1, where the repeated 3 stays because that
    // filter does not remove duplicates.
    const std::vector<DocPointer> records = {Rec(1), Rec(2), Rec(2), Rec(3), Rec(3), Rec(4)};
    // Builds new sequences at each call; index 0 reads a descriptor and index 1 an array of the
    // same records.
    const auto inputs = [&] {
        return std::vector<SequencePtr>{
            f.Over(Kind::Paged, records)->GetDocPointerSequence(),
            KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records(records))};
    };
    // In rising order, as are the other ID lists given to this filter in these tests. The shared
    // pointer to const lets several filters use one list without copying it.
    const auto excluded = std::make_shared<const std::vector<std::int32_t>>(std::vector<std::int32_t>{2, 4});
    const struct
    {
        const char* name;
        std::function<SequencePtr(const SequencePtr&)> make;
        Docs yields;
    } filters[] = {
        {"unique",
         [](const SequencePtr& in) { return KelmarIdxStream::UniqueRecordsSequence::Create(in); },
         {"4", "3", "2", "1"}},
        {"outside",
         [&](const SequencePtr& in) {
             return KelmarIdxStream::OutsideDocumentsSequence::Create(in, excluded);
         },
         {"3", "3", "1"}},
    };
    for (const auto& filter : filters) {
        for (const SequencePtr& input : inputs()) {
            SCOPED_TRACE(filter.name);
            // Works on a clone so that `input` is still at its start for the block-wise pass
            // below.
            EXPECT_EQ(Drain(filter.make(input->Clone())), filter.yields);
            // One peeked, then blocks of two.
            const SequencePtr sequence = filter.make(input);
            Element element;
            // Peeking first is the hard case for block reading: a filter may have to read ahead in
            // its input to answer, and the record it found must still be the first one in the next
            // block.
            ASSERT_TRUE(sequence->Peek(element));
            // Made after the peek and drained only at the end, when the original has been read in
            // blocks. It must still give the full list, the peeked element included.
            const SequencePtr clone = sequence->Clone();
            // Asks the same object for its record interface, so block reads and GetNext share one
            // position.
            const Holdwell::CoPtr<KelmarIdxStream::IDocPointerRecords> blocks(sequence);
            Docs got;
            DocPointer block[2];
            KelmarIdxStream::Index* index = nullptr;
            // A count of 0 ends the loop; shorter blocks before that are accepted. The three
            // results 3, 3, 1, for example, fill one block of two and leave a single record for
            // the next.
            for (int read; (read = blocks->GetNextRecords(block, 2, index)) > 0;) {
                EXPECT_EQ(index, f.index.Get());
                for (int i = 0; i < read; ++i)
                    got.push_back(std::to_string(block[i].DocInfoID));
            }
            EXPECT_EQ(got, filter.yields);
            EXPECT_EQ(Drain(clone), filter.yields);

            // A new filter over the array input, since `sequence` and `input` have been read by
            // now. One element is taken before the stop so that there is a value in `element` that
            // the refused GetNext could wrongly overwrite.
            const SequencePtr stopped = filter.make(inputs()[1]);
            const auto stop = NewStop();
            stopped->SetTerminateStatus(AsStatus(stop));
            ASSERT_TRUE(stopped->GetNext(element));
            stop->stop = true;
            EXPECT_FALSE(stopped->GetNext(element));
            EXPECT_EQ(Show(element), filter.yields[0]); // left as it was
            // Block reading obeys the status as well. It reports a stop as 0 records, the same
            // count as at the end, so a caller that must tell the two apart has to look at the
            // status.
            EXPECT_EQ(Holdwell::CoPtr<KelmarIdxStream::IDocPointerRecords>(stopped)->GetNextRecords(block, 2,
                                                                                                    index),
                      0);
            stop->stop = false;
            // Exactly the one element read before the stop is missing: 3 of 4 remain for the
            // unique filter and 2 of 3 for the other. The refused calls neither lost nor repeated
            // a record.
            EXPECT_EQ(Drain(stopped).size(), filter.yields.size() - 1);
        }
    }
    const SequencePtr unique = KelmarIdxStream::UniqueRecordsSequence::Create(inputs()[1]);
    const SequencePtr outside = KelmarIdxStream::OutsideDocumentsSequence::Create(inputs()[1], excluded);
    // Both are filters over the same kind of input, yet they are different classes, so the swap
    // must raise.
    EXPECT_THAT(RaisedText([&] { unique->Swap(outside); }), ::testing::StartsWith("Could not cast from"));
    // The failed swap before this must have left `unique` usable. Here the partner is of its own
    // class, over another input, and `unique` takes over that input's single record.
    unique->Swap(KelmarIdxStream::UniqueRecordsSequence::Create(
        KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records({Rec(7)}))));
    EXPECT_EQ(Drain(unique), (Docs{"7"}));
    EXPECT_EQ(KelmarTest::Narrow(Streams::GetTextDebug(Element(unique))), "UniqueRecordsSequence{}");
    EXPECT_EQ(KelmarTest::Narrow(Streams::GetTextDebug(Element(outside))), "OutsideDocumentsSequence{}");
    // A sequence without records answers so.
    EXPECT_TRUE(KelmarIdxStream::OffersDocPointerRecords(inputs()[0]));
    // A null sequence is a permitted argument and counts as offering no records.
    EXPECT_FALSE(KelmarIdxStream::OffersDocPointerRecords(SequencePtr()));
}

// Documents left out are found wherever the input's documents go next: rising, falling,
// back and forth, with repeats, and beyond both ends of the IDs left out; IDs close
// together (looked up as bits) and far apart (searched), down to one.
TEST(DocPointerRecordFilters, DocumentsLeftOutAreFoundInAnyOrder)
{
    PlainSequences f;
    // Holds 10, 13, 16 and so on up to 400, which is 131 IDs within a span of 391.
    std::vector<std::int32_t> close;
    for (std::int32_t id = 10; id <= 400; id += 3)
        close.push_back(id);
    // Few IDs over a very wide span, negative ones among them. 13 and 400 also occur in the close
    // list, so the same documents are looked up in both ways.
    const std::vector<std::int32_t> apart = {-214748364, -4, 13, 200, 400, 1000000, 214748364};
    // Rising covers 1 to 420 and so starts below and ends above the close list. Since the array
    // sequence yields from the last record, the filter meets the rising list falling and the
    // falling list rising; both directions are covered either way.
    std::vector<std::int32_t> rising, falling, zigzag;
    for (std::int32_t id = 1; id <= 420; ++id)
        rising.push_back(id);
    falling.assign(rising.rbegin(), rising.rend());
    // Each round jumps across the whole range and comes back to the same document. For i = 1 the
    // records are 7, 395, 7, 13, 1000, -4 and the two outermost IDs, so a search that only moves
    // one way from its last position would miss some.
    for (std::int32_t i = 0; i < 60; ++i)
        for (const std::int32_t id : {i * 7, 400 - i * 5, i * 7, 13, 1000, -4, -214748364, 214748364})
            zigzag.push_back(id);
    for (const std::vector<std::int32_t>& ids : {close, apart, std::vector<std::int32_t>{13}}) {
        const std::set<std::int32_t> left(ids.begin(), ids.end());
        const auto excluded = std::make_shared<const std::vector<std::int32_t>>(ids);
        for (const auto& order : {rising, falling, zigzag}) {
            std::vector<DocPointer> records;
            for (const std::int32_t id : order)
                records.push_back(Rec(id));
            const SequencePtr input =
                KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records(records));
            Docs expected;
            // The expected list is made from what the input itself yields, so it already has the
            // input's order and repeats; the set merely decides membership.
            for (const std::string& doc : Drain(input->Clone()))
                if (left.count(std::stoi(doc)) == 0)
                    expected.push_back(doc);
            // Guards against a case in which nothing is left out and the comparison proves little.
            // It holds for each combination because 13 is in all three ID lists and in all three
            // orders.
            EXPECT_LT(expected.size(), records.size());
            EXPECT_EQ(Drain(KelmarIdxStream::OutsideDocumentsSequence::Create(input, excluded)), expected);
        }
    }
}

// The union of record inputs gives vosk's union element for element, ties between
// inputs in the same order, and the unique intersection of two vosk's, under each
// comparer they serve; another comparer, or an input without records, leaves the
// union to vosk.
TEST(DocPointerRecordFilters, TheUnionAndIntersectionOfRecordsAreVosks)
{
    PlainSequences f;
    // Ties on every field: documents, blocks, zones and places repeat across inputs.
    const std::vector<std::vector<DocPointer>> inputs = {
        {DocPointer(1, 1, 1, 1, 1, true), DocPointer(1, 2, 2, 1, 1, true), DocPointer(1, 4, 3, 2, 5, true)},
        {DocPointer(2, 1, 1, 2, 1, true), DocPointer(2, 2, 2, 1, 1, false), DocPointer(2, 3, 3, 2, 5, true),
         DocPointer(2, 4, 3, 2, 6, true)},
        {},
        {DocPointer(3, 2, 1, 1, 1, true), DocPointer(3, 4, 4, 1, 1, true)},
        {DocPointer(4, 1, 2, 2, 2, true), DocPointer(4, 4, 3, 2, 5, true), DocPointer(4, 5, 5, 5, 5, true)},
    };
    // Each list rises by document, so each sequence yields falling documents, the order in which
    // the merges take them. The merges consume their inputs, hence new sequences for vosk's side
    // and for ours.
    const auto sequences = [&] {
        std::vector<SequencePtr> made;
        for (const auto& records : inputs)
            made.push_back(KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records(records)));
        return made;
    };
    // Descriptor, document and place of each element.
    const auto shown = [](const SequencePtr& sequence) {
        // Each text has the form "1:4@3/2/5": descriptor 1, document 4, then the place. The
        // descriptor is what makes the order of ties visible, since another input has document 4
        // at 3/2/5 as well and without it the two texts would be equal.
        Docs all;
        for (Element element; sequence->GetNext(element);) {
            const KelmarIdxStream::DocPointerObjectPtr d(element);
            all.push_back(std::to_string(d->GetDescriptorID()) + ":" + Show(element) + "@" +
                          Show(element, true));
        }
        return all;
    };
    const Holdwell::CoPtrC<vosk::ICompare> comparers[] = {
        Holdwell::CoPtrC<vosk::ICompare>(
            Holdwell::CoPtr<vosk::ICompare>(KelmarIdxStream::CoDocPointer_CompareByDocument::Create())),
        Holdwell::CoPtrC<vosk::ICompare>(
            Holdwell::CoPtr<vosk::ICompare>(KelmarIdxStream::CoDocPointer_CompareByData::Create())),
        Holdwell::CoPtrC<vosk::ICompare>(
            Holdwell::CoPtr<vosk::ICompare>(KelmarIdxStream::CoDocPointer_CompareByBlock::Create())),
        Holdwell::CoPtrC<vosk::ICompare>(
            Holdwell::CoPtr<vosk::ICompare>(KelmarIdxStream::CoDocPointer_CompareByField::Create())),
    };
    for (const auto& comparer : comparers) {
        // The reference result. Inputs are added without regard to order and sorted once
        // afterwards; SortSequences has to run before the first read.
        const SequencePtr vosks = vosk::Create_MergeOrSequence(comparer);
        for (const SequencePtr& input : sequences())
            vosk::AddInputSequenceUnsorted(vosks, input);
        vosk::SortSequences(vosks);
        const SequencePtr ours = KelmarIdxStream::MergeOrRecordsSequence::TryCreate(comparer, sequences());
        // TryCreate answers with null when it cannot serve the comparer or an input. The test ends
        // here in that case, as the calls below would go through a null pointer.
        ASSERT_FALSE(ours.IsNull());
        const Docs expected = shown(vosks);
        // 3 + 4 + 0 + 2 + 3 records: a union keeps equal elements from different inputs, and the
        // empty input adds nothing.
        EXPECT_EQ(expected.size(), 12u);
        // Objects one by one, and after a peek a clone beside blocks of three records.
        Element first;
        ASSERT_TRUE(ours->Peek(first));
        // Drains a clone and leaves `ours` at its first, already peeked element, from where the
        // block reading below takes all twelve.
        EXPECT_EQ(shown(ours->Clone()), expected);
        Docs blocks;
        DocPointer block[3];
        KelmarIdxStream::Index* index = nullptr;
        const Holdwell::CoPtr<KelmarIdxStream::IDocPointerRecords> records(ours);
        // The texts are put together from the raw records in the same form as `shown` uses, so
        // both ways of reading can be compared with one expected list.
        for (int read; (read = records->GetNextRecords(block, 3, index)) > 0;)
            for (int i = 0; i < read; ++i)
                blocks.push_back(
                    std::to_string(block[i].DescriptorID) + ":" + std::to_string(block[i].DocInfoID) + "@" +
                    std::to_string(block[i].BlockInfoID) + "/" + std::to_string(block[i].ZoneID) + "/" +
                    std::to_string(block[i].TermAdjacency));
        EXPECT_EQ(blocks, expected);

        KelmarIdxStream::RecordGranularity granularity;
        // Translates the comparer into the granularity that the record sequences work with. The
        // answer is false for a comparer without one, and `granularity` must then not be used.
        ASSERT_TRUE(KelmarIdxStream::GranularityOf(comparer, granularity));
        // Pairs of positions in `inputs`. The last one, 0 with 2, joins a filled input with the
        // empty one and must come out empty.
        for (const auto& [x, y] : {std::pair{0, 1}, std::pair{1, 4}, std::pair{4, 3}, std::pair{0, 2}}) {
            const std::vector<SequencePtr> v = sequences(), o = sequences();
            const Docs both = shown(
                vosk::Make_UniqueSequence(comparer, vosk::Create_MergeAnd2Sequence(comparer, v[x], v[y])));
            // Both stages get the same granularity, so that what the intersection treats as equal
            // is also what the unique filter drops as a repeat. This mirrors vosk's pair above,
            // which shares one comparer.
            const SequencePtr and2 = KelmarIdxStream::UniqueRecordsSequence::Create(
                KelmarIdxStream::MergeAndRecordsSequence::Create(granularity, o[x], o[y]), granularity);
            Element peeked;
            // The result is not checked because an intersection may be empty, as for the pair 0
            // and 2. The peek is there to make the sequence read ahead before it is cloned.
            and2->Peek(peeked);
            EXPECT_EQ(shown(and2->Clone()), both) << x << " and " << y;
            EXPECT_EQ(shown(and2), both) << x << " and " << y;
        }
    }
    // The inputs are the ones accepted above, so the null can only come from the comparer.
    EXPECT_TRUE(KelmarIdxStream::MergeOrRecordsSequence::TryCreate(
                    Holdwell::CoPtrC<vosk::ICompare>(Holdwell::CoPtr<vosk::ICompare>(
                        KelmarIdxStream::CoDocPointer_CompareByGroup::Create())),
                    sequences())
                    .IsNull());
    // The reverse case: comparers[0] was accepted above, and the five array inputs too. The one
    // added vosk union, which offers no records, is enough to make TryCreate decline, even though
    // it is empty.
    std::vector<SequencePtr> mixed = sequences();
    mixed.push_back(vosk::Create_MergeOrSequence(comparers[0]));
    EXPECT_TRUE(KelmarIdxStream::MergeOrRecordsSequence::TryCreate(comparers[0], mixed).IsNull());
}

// Inputs longer than the blocks a merge reads them in: every length around a block's
// end, a union and an intersection of them as vosk's, read one by one and in odd
// blocks, a clone taken in the middle of a block going on with the same records.
TEST(DocPointerRecordFilters, MergesReadLongInputsInBlocksAsVoskReadsThemOneByOne)
{
    PlainSequences f;
    // Input n: documents rising in steps of n + 1 (each input meets the others at some),
    // places varying so that the finer comparers see ties and differences.
    const std::vector<int> lengths = {0, 1, 127, 128, 129, 300};
    const auto records = [&](std::size_t n) {
        std::vector<DocPointer> made;
        for (int i = 0; i < lengths[n]; ++i) {
            // Input 5 holds documents 0, 6, 12 up to 1794 and input 2 holds 0, 3, 6 up to 378.
            // They meet in document 6, but at place 6/1/1 in the one and 6/2/2 in the other, so it
            // is a tie by document only.
            const int doc = i * static_cast<int>(n + 1);
            made.push_back(DocPointer(static_cast<int>(n), doc, doc % 7, i % 3, i % 5, true));
        }
        return made;
    };
    // Takes input numbers, not lengths: {3, 4} gives the inputs of 128 and 129 records.
    const auto sequences = [&](const std::vector<std::size_t>& which) {
        std::vector<SequencePtr> made;
        for (const std::size_t n : which)
            made.push_back(
                KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records(records(n))));
        return made;
    };
    const auto text = [](const DocPointer& d) {
        return std::to_string(d.DescriptorID) + ":" + std::to_string(d.DocInfoID) + "@" +
               std::to_string(d.BlockInfoID) + "/" + std::to_string(d.ZoneID) + "/" +
               std::to_string(d.TermAdjacency);
    };
    const auto shown = [&](const SequencePtr& sequence) {
        Docs all;
        // Goes through the whole record of each object, so the text from single elements can be
        // compared directly with the text from blocks.
        for (Element element; sequence->GetNext(element);)
            all.push_back(text(Holdwell::CoPtr<KelmarIdxStream::CoDocPointer>(element)->GetRecord()));
        return all;
    };
    // Blocks of `size` up to `limit` records (all when negative).
    const auto inBlocks = [&](const SequencePtr& sequence, int size, int limit = -1) {
        Docs all;
        // Seven is the largest `size` a caller may pass, as GetNextRecords writes up to that many
        // records here.
        DocPointer block[7];
        KelmarIdxStream::Index* index = nullptr;
        const Holdwell::CoPtr<KelmarIdxStream::IDocPointerRecords> records(sequence);
        while (limit < 0 || static_cast<int>(all.size()) < limit) {
            // Cuts the last request down so that the limit is met exactly. With size 7 and limit
            // 130, eighteen full blocks give 126 records and the next request asks for 4. Without
            // this the sequence would have moved further than the caller expects.
            const int wanted = limit < 0 ? size : std::min(size, limit - static_cast<int>(all.size()));
            const int read = records->GetNextRecords(block, wanted, index);
            for (int i = 0; i < read; ++i)
                all.push_back(text(block[i]));
            // Takes a short block as the end. This is stricter than the loops above that wait for
            // 0: a merge which returned a partly filled block in the middle would lose its
            // remaining records here and fail the comparison.
            if (read < wanted)
                break;
            EXPECT_EQ(index, f.index.Get());
        }
        return all;
    };
    // Takes the first list by value, so `head` stays unchanged and can be joined with two
    // different tails.
    const auto concat = [](Docs a, const Docs& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Holdwell::CoPtrC<vosk::ICompare> comparers[] = {
        Holdwell::CoPtrC<vosk::ICompare>(
            Holdwell::CoPtr<vosk::ICompare>(KelmarIdxStream::CoDocPointer_CompareByDocument::Create())),
        Holdwell::CoPtrC<vosk::ICompare>(
            Holdwell::CoPtr<vosk::ICompare>(KelmarIdxStream::CoDocPointer_CompareByData::Create())),
    };
    // Numbers into `lengths`. {2} has only 127 records, so the head of 130 takes them all and both
    // tails must be empty; {5, 2, 3, 4} has 684 and leaves most of them to the tails.
    const std::vector<std::vector<std::size_t>> unions = {{5}, {2}, {3, 4}, {0, 1, 5}, {5, 2, 3, 4}};
    for (const auto& comparer : comparers) {
        for (const auto& which : unions) {
            const SequencePtr vosks = vosk::Create_MergeOrSequence(comparer);
            for (const SequencePtr& input : sequences(which))
                vosk::AddInputSequenceUnsorted(vosks, input);
            vosk::SortSequences(vosks);
            const Docs expected = shown(vosks);
            // Builds a new merge over new inputs at each call, as every reading below starts from
            // the beginning.
            const auto ours = [&] {
                return KelmarIdxStream::MergeOrRecordsSequence::TryCreate(comparer, sequences(which));
            };
            EXPECT_EQ(shown(ours()), expected);
            EXPECT_EQ(inBlocks(ours(), 7), expected);
            // 130 read, then a clone and the original each read the rest.
            const SequencePtr halfway = ours();
            const Docs head = inBlocks(halfway, 7, 130);
            // Must be made before `halfway` is read further. At this point the merge may hold
            // records it has read from its inputs but not yet given out, and the clone needs them
            // as well.
            const SequencePtr clone = halfway->Clone();
            EXPECT_EQ(concat(head, shown(clone)), expected);
            // Changes the block size from 7 to 3 midway; the result must not depend on how the
            // records are asked for.
            EXPECT_EQ(concat(head, inBlocks(halfway, 3)), expected);
        }
        KelmarIdxStream::RecordGranularity granularity;
        ASSERT_TRUE(KelmarIdxStream::GranularityOf(comparer, granularity));
        for (const auto& [x, y] :
             {std::pair{5, 2}, std::pair{2, 5}, std::pair{4, 3}, std::pair{1, 5}, std::pair{5, 0}}) {
            // Holds the two input numbers x and y and hides the outer `lengths` within this loop.
            // The records lambda still uses the outer list, which it captured.
            const std::vector<std::size_t> lengths{std::size_t(x), std::size_t(y)};
            const auto v = sequences(lengths);
            // No unique filter on either side here, unlike in the test above, so the plain
            // intersections must agree on repeats too.
            const Docs both = shown(vosk::Create_MergeAnd2Sequence(comparer, v[0], v[1]));
            const auto ours = [&] {
                const auto o = sequences(lengths);
                return KelmarIdxStream::MergeAndRecordsSequence::Create(granularity, o[0], o[1]);
            };
            EXPECT_EQ(shown(ours()), both) << x << " and " << y;
            const SequencePtr halfway = ours();
            // Twenty records read in fives. Inputs 5 and 2 share 64 documents, the multiples of 6
            // up to 378, so by document there is something left for the tails; with {1, 5} or {5,
            // 0} the head already takes everything.
            const Docs head = inBlocks(halfway, 5, 20);
            const SequencePtr clone = halfway->Clone();
            EXPECT_EQ(concat(head, shown(clone)), both) << x << " and " << y;
            EXPECT_EQ(concat(head, inBlocks(halfway, 7)), both) << x << " and " << y;
        }
    }
}

TEST(DocPointerSequences, GatheringKeepsTheFirstDocPointerMetOfEachDocument)
{
    CursorFixture f;
    const DocPointer first = At(41, 1, 1, 4);
    // Document 4 occurs at blocks 41, 42 and 43, and document 9 lies between them, so repeats must
    // be recognised even when they are not neighbours.
    const auto descriptor = f.Over(Kind::Paged, {first, At(42, 1, 1, 4), At(90, 1, 1, 9), At(43, 1, 1, 4)});
    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID set;
    KelmarIdxStream::AddDocPointersByDocument(descriptor->GetDocPointersBegin(), set);
    ASSERT_EQ(set.GetCount(), 2);
    DocPointer found;
    // The table keeps one record per document, so looking up with a record of document 4 returns
    // the one that was kept. Block 41 shows that the later 42 and 43 did not replace it.
    EXPECT_TRUE(set.Lookup(first, found));
    EXPECT_EQ(int{found.BlockInfoID}, 41);

    const KelmarIdxStream::DocPointerArray array(set);
    EXPECT_EQ(array.Count(), 2);
    EXPECT_GE(array.GetAllocatedCount(), 2);
    std::vector<int> blocks;
    for (int i = 0; i < array.Count(); ++i)
        blocks.push_back(int{array[i].BlockInfoID});
    // Compared without order because the array is filled from a hash table, whose order is not
    // something to rely on.
    EXPECT_THAT(blocks, ::testing::UnorderedElementsAre(41, 90));
    // An empty table must give an empty array.
    EXPECT_TRUE(
        KelmarIdxStream::DocPointerArray(KelmarIdxStream::HashTable_DocPointers_ByDocInfoID()).IsEmpty());
}

// ---- the phrase filter ----

// An index whose sections hand out no descriptor cursor.
class NoCursorIndex : public TestIndex
{
public:
    using TestIndex::TestIndex;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsBegin(const KelmarIdx::SectionSpec&,
                                                                      int) const override
    {
        // The empty pointer stands for "no cursor". The last test uses it to reach the check that
        // the phrase filter makes on creation.
        return {};
    }
};

// One word and the places where it stands, as input for PhraseFixture::Place.
struct Placed
{
    const char16_t* term;
    std::vector<DocPointer> at;
};

// Descriptors of section TI with the occurrences given; the phrase's input is an array
// of occurrences of its first word, which yields them from the last.
struct PhraseFixture : IndexFixture
{
    // Relies on `index`, which the base class has set up before this member is initialised.
    Holdwell::CoPtrC<KelmarIdx::ISection> section{
        KelmarIdxStream::Section::Create(index.Get(), Section(index, u"TI"))};
    // Gives each placed word a descriptor ID of its own, counting up from 1.
    int nextID = 1;

    void Place(const Placed& placed)
    {
        const auto d = MakeDescriptor(index, nextID++, placed.term);
        // Copies document and place only. The descriptor ID inside `p` is ignored, since the new
        // descriptor has its own, so the filler that At puts there does no harm.
        for (const DocPointer& p : placed.at)
            d->InsertDocPointer(p.DocInfoID, p.BlockInfoID, p.ZoneID, p.TermAdjacency, true);
        // The doc pointers are stored first and the descriptor is inserted afterwards, so the
        // index receives it complete.
        d->StoreDocPointers();
        index->Descriptors().Insert(d);
    }
    static KelmarIdxStream::PhraseWords Words(const std::vector<const char16_t*>& words)
    {
        KelmarIdxStream::PhraseWords terms;
        for (const char16_t* word : words)
            terms.Add(Holdwell::AutoPtrC<KelmarIdx::TermUnit>(
                new KelmarIdx::TermUnit(String(word), KelmarDef::ttText)));
        return terms;
    }
    SequencePtr Phrase(const std::vector<const char16_t*>& words, const std::vector<DocPointer>& input,
                       KelmarIdx::ComparisonCaseEnum comparisonCase = KelmarIdx::ccCaseSensitive)
    {
        // `input` stands for the occurrences of words[0]. The tests never place that word in the
        // section: the filter looks up only the words after it.
        return KelmarIdxStream::AdjacentDocPointerSequence::Create(
            section, KelmarIdxStream::ArrayDocPointerSequence::Create(index.Get(), Records(input)),
            Words(words), comparisonCase);
    }
};

TEST(PhraseFilter, PassesTheOccurrencesOfTheFirstWordThatTheOtherWordsFollow)
{
    // The word a at adjacency 7 of block 5, zone 2. A match therefore needs b at 5/2/8 and, in a
    // phrase of three words, c at 5/2/9.
    const std::vector<DocPointer> a7 = {At(5, 2, 7)};
    // `placed` fills the section, `input` gives the first word's occurrences and `passes` the
    // places that survive, in reading order. The twin cases need the filter to go on after the
    // first equal spelling: for ABBEY, the entry Abbey has only 9/9/9, and the match at 5/2/8 is
    // under abbey.
    const struct
    {
        const char* name;
        std::vector<const char16_t*> words;
        std::vector<Placed> placed;
        std::vector<DocPointer> input;
        KelmarIdx::ComparisonCaseEnum comparisonCase;
        Docs passes;
    } cases[] = {
        {"b and c follow",
         {u"a", u"b", u"c"},
         {{u"b", {At(5, 2, 8)}}, {u"c", {At(5, 2, 9)}}},
         a7,
         KelmarIdx::ccCaseSensitive,
         {"5/2/7"}},
        {"c only two further",
         {u"a", u"b", u"c"},
         {{u"b", {At(5, 2, 8)}}, {u"c", {At(5, 2, 10)}}},
         a7,
         KelmarIdx::ccCaseSensitive,
         {}},
        {"b in another zone", {u"a", u"b"}, {{u"b", {At(5, 3, 8)}}}, a7, KelmarIdx::ccCaseSensitive, {}},
        {"b in another block", {u"a", u"b"}, {{u"b", {At(6, 2, 8)}}}, a7, KelmarIdx::ccCaseSensitive, {}},
        {"c not in the section",
         {u"a", u"b", u"c"},
         {{u"b", {At(5, 2, 8)}}},
         a7,
         KelmarIdx::ccCaseSensitive,
         {}},
        {"the next element is tried",
         {u"a", u"b"},
         {{u"b", {At(5, 2, 8), At(1, 2, 4)}}},
         {At(1, 2, 3), At(5, 2, 30), At(5, 2, 7)},
         KelmarIdx::ccCaseSensitive,
         {"5/2/7", "1/2/3"}},
        {"one word passes everything",
         {u"a"},
         {},
         {At(1, 1, 1), At(2, 2, 2)},
         KelmarIdx::ccCaseSensitive,
         {"2/2/2", "1/1/1"}},
        {"case counts", {u"a", u"Abbey"}, {{u"abbey", {At(5, 2, 8)}}}, a7, KelmarIdx::ccCaseSensitive, {}},
        // "Abbey" and "abbey" both equal the word: the occurrence is found under either.
        {"under the lower-case twin",
         {u"a", u"ABBEY"},
         {{u"Abbey", {At(9, 9, 9)}}, {u"abbey", {At(5, 2, 8)}}},
         a7,
         KelmarIdx::ccCaseInsensitive,
         {"5/2/7"}},
        {"under the upper-case twin",
         {u"a", u"ABBEY"},
         {{u"abbey", {At(9, 9, 9)}}, {u"Abbey", {At(5, 2, 8)}}},
         a7,
         KelmarIdx::ccCaseInsensitive,
         {"5/2/7"}},
        {"twins and a neighbour that is no twin",
         {u"a", u"abbey"},
         {{u"Abbey", {At(9, 9, 9)}}, {u"abbey", {At(9, 9, 9)}}, {u"Abbeys", {At(5, 2, 8)}}},
         a7,
         KelmarIdx::ccCaseInsensitive,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new index for each case, so that words placed for an earlier one cannot make a phrase
        // match.
        PhraseFixture f;
        for (const Placed& placed : c.placed)
            f.Place(placed);
        // In the case where the next element is tried, the input is read as 5/2/7, 5/2/30, 1/2/3.
        // The first passes through 5/2/8, the second would need 5/2/31 and is dropped, and the
        // third passes through 1/2/4.
        EXPECT_EQ(Drain(f.Phrase(c.words, c.input, c.comparisonCase), true), c.passes);
        // The records in blocks of two, over the array's records and over its objects.
        const SequencePtr input =
            KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records(c.input));
        // vosk's unique run of places hands out objects only; the places differ.
        const SequencePtr objects =
            vosk::Make_UniqueSequence(Holdwell::CoPtrC<vosk::ICompare>(Holdwell::CoPtr<vosk::ICompare>(
                                          KelmarIdxStream::CoDocPointer_CompareByData::Create())),
                                      input->Clone());
        // Makes sure the second input really takes the path without records. If it did offer them,
        // the loop below would run the same path twice.
        ASSERT_FALSE(KelmarIdxStream::OffersDocPointerRecords(objects));
        for (const SequencePtr& from : {input, objects}) {
            const auto phrase = KelmarIdxStream::AdjacentDocPointerSequence::Create(
                f.section, from, PhraseFixture::Words(c.words), c.comparisonCase);
            // The filter offers records even over an input that has only objects, so callers can
            // read blocks from it in both cases.
            const Holdwell::CoPtr<KelmarIdxStream::IDocPointerRecords> records(phrase);
            Docs blocks;
            DocPointer block[2];
            KelmarIdxStream::Index* index = nullptr;
            for (int read; (read = records->GetNextRecords(block, 2, index)) > 0;)
                for (int i = 0; i < read; ++i) {
                    EXPECT_EQ(index, f.index.Get());
                    blocks.push_back(std::to_string(block[i].BlockInfoID) + "/" +
                                     std::to_string(block[i].ZoneID) + "/" +
                                     std::to_string(block[i].TermAdjacency));
                }
            EXPECT_EQ(blocks, c.passes);
        }
    }
}

// The next word's places are searched from where the last one was found: occurrences
// in rising, falling and back-and-forth order, with repeats and beyond both ends of the
// places, find what a search through all of them finds, over places stored in their
// order or out of it.
TEST(PhraseFilter, TheNextWordIsFoundWhereverTheOccurrencesGoNext)
{
    using Records_ = std::vector<DocPointer>;
    // b stands in the blocks 10..59 (in three zones each, at adjacencies 4 and 9).
    const Records_ sorted = [] {
        // 50 blocks with 3 zones and 2 adjacencies each make 300 places, listed in rising order.
        Records_ made;
        for (int block = 10; block < 60; ++block)
            for (int zone = 1; zone <= 3; ++zone)
                for (const int adjacency : {4, 9})
                    made.push_back(At(block, zone, adjacency));
        return made;
    }();
    // The same places in exactly reversed order.
    const Records_ unsorted(sorted.rbegin(), sorted.rend());
    // The reference for the expected results: a place is looked up among all of b's places,
    // without any memory of the previous search. The document is left out because At gives 1 to
    // all of them.
    std::set<std::tuple<int, int, int>> bAt;
    for (const DocPointer& d : sorted)
        bAt.insert({int{d.BlockInfoID}, int{d.ZoneID}, int{d.TermAdjacency}});
    // Occurrences of a (the input yields them from the last).
    const Records_ rising = [] {
        // One zone per block. In block 10 that is zone 2: adjacencies 3 and 8 are followed by b at
        // 4 and 9, while 9 would need 10 and fails. Blocks 0 to 9 and 60 to 69 lie outside b's
        // range, which leaves 100 of the 210 occurrences.
        Records_ made;
        for (int block = 0; block < 70; ++block)
            for (const int adjacency : {3, 8, 9})
                made.push_back(At(block, 1 + block % 3, adjacency));
        return made;
    }();
    const Records_ falling(rising.rbegin(), rising.rend());
    const Records_ zigzag = [] {
        // Mixes steps forward from block 10 and back from block 59 with a repeat, with misses
        // below and above the range (blocks 0 and 99) and with both ends of it. A miss at one end
        // must not spoil the search for the next occurrence.
        Records_ made;
        for (int i = 0; i < 40; ++i)
            for (const DocPointer& d : {At(10 + i, 2, 3), At(59 - i, 3, 8), At(10 + i, 2, 3), At(0, 1, 3),
                                        At(99, 3, 8), At(59, 3, 8), At(10, 1, 3)})
                made.push_back(d);
        return made;
    }();
    const Records_ one = {At(33, 2, 8)};
    for (const Records_* stored : {&sorted, &unsorted}) {
        for (const Records_* input : {&rising, &falling, &zigzag, &one}) {
            // Runs backwards because the array sequence yields the input from its last record.
            Docs expected;
            for (auto it = input->rbegin(); it != input->rend(); ++it)
                if (bAt.count({int{it->BlockInfoID}, int{it->ZoneID}, it->TermAdjacency + 1}))
                    expected.push_back(std::to_string(it->BlockInfoID) + "/" + std::to_string(it->ZoneID) +
                                       "/" + std::to_string(it->TermAdjacency));
            PhraseFixture f;
            f.Place({u"b", *stored});
            // Without any expected match the comparison after it would also pass for a filter that
            // finds nothing.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(Drain(f.Phrase({u"a", u"b"}, *input), true), expected);
        }
        // With no occurrence of the first word there is no result, however many places b has.
        PhraseFixture f;
        f.Place({u"b", *stored});
        EXPECT_EQ(Drain(f.Phrase({u"a", u"b"}, {}), true), Docs{});
    }
}

TEST(PhraseFilter, AFailedTestConsumesItsElementAndPeekAndClonesDoNotMove)
{
    PhraseFixture f;
    f.Place({u"b", {At(5, 2, 8)}});
    // The last record is read first, so the filter meets 5/2/30, which b does not follow, before
    // it reaches the match at 5/2/7.
    const SequencePtr input =
        KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records({At(5, 2, 7), At(5, 2, 30)}));
    const SequencePtr phrase = KelmarIdxStream::AdjacentDocPointerSequence::Create(
        f.section, input, PhraseFixture::Words({u"a", u"b"}), KelmarIdx::ccCaseSensitive);
    Element element;
    EXPECT_TRUE(phrase->Peek(element));
    EXPECT_EQ(Show(element, true), "5/2/7");
    EXPECT_FALSE(input->AtEnd()); // the peek tested a clone's input
    // Taken before the GetNext below, which uses up the original's input. The clone must have an
    // input of its own to give 5/2/7 afterwards.
    const SequencePtr clone = phrase->Clone();
    EXPECT_TRUE(phrase->GetNext(element)); // 30 failed and was taken
    EXPECT_EQ(Show(element, true), "5/2/7");
    // The phrase reads from the very sequence it was given, so its progress shows here: both the
    // rejected and the passed record are gone. Code that hands over an input should not go on
    // reading it separately.
    EXPECT_TRUE(input->AtEnd());
    EXPECT_TRUE(phrase->AtEnd());
    EXPECT_EQ(Drain(clone, true), (Docs{"5/2/7"}));
    // The debug text of the input is nested and indented inside that of the filter.
    EXPECT_EQ(KelmarTest::Narrow(Streams::GetTextDebug(Element(phrase))),
              "AdjacentDocPointerSequence{\r\n  ArrayDocPointerSequence{}\r\n}");
}

TEST(PhraseFilter, TheStatusReachesTheInputAndStopsTheTestAtEveryWord)
{
    // One occurrence of a, and b and c after it: the filter polls before the input's
    // element (which polls itself), before b and before c.
    for (int stopAt = 1; stopAt <= 5; ++stopAt) {
        SCOPED_TRACE(stopAt);
        PhraseFixture f;
        f.Place({u"b", {At(5, 2, 8)}});
        f.Place({u"c", {At(5, 2, 9)}});
        const SequencePtr input =
            KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records({At(5, 2, 7)}));
        const SequencePtr phrase = KelmarIdxStream::AdjacentDocPointerSequence::Create(
            f.section, input, PhraseFixture::Words({u"a", u"b", u"c"}), KelmarIdx::ccCaseSensitive);
        const auto stop = NewStop();
        // Makes the status ask for a stop at the poll of this number, not at once.
        stop->stopAt = stopAt;
        phrase->SetTerminateStatus(AsStatus(stop));
        Element element = input; // a stand-in that a stop leaves in place
        // One GetNext polls four times here: filter, input, b, c. With stopAt = 3, say, the input
        // has already given its element and the stop falls before b is looked up; the caller's
        // element must still be untouched. The fifth poll is never reached, so with stopAt = 5 the
        // occurrence passes.
        if (stopAt < 5) {
            EXPECT_FALSE(phrase->GetNext(element));
            EXPECT_TRUE(element == Element(input));
        } else {
            EXPECT_TRUE(phrase->GetNext(element));
            EXPECT_EQ(Show(element, true), "5/2/7");
        }
    }
    PhraseFixture f;
    const SequencePtr input =
        KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records({At(5, 2, 7)}));
    const SequencePtr phrase = KelmarIdxStream::AdjacentDocPointerSequence::Create(
        f.section, input, PhraseFixture::Words({u"a"}), KelmarIdx::ccCaseSensitive);
    const auto stop = NewStop();
    phrase->SetTerminateStatus(AsStatus(stop));
    stop->stop = true;
    Element element;
    // The status was given to the phrase alone, and the input still has its one record unread. A
    // refusal here can therefore only mean that the phrase handed the status down.
    EXPECT_FALSE(input->GetNext(element)); // the input got the status too
}

TEST(PhraseFilter, NeedsASectionWithADescriptorCursorAndInputsOfItsOwnClassToSwap)
{
    PhraseFixture f;
    const SequencePtr input = KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records({}));
    const auto words = PhraseFixture::Words({u"a"});
    // Creation itself must raise, before anything is read. The text of the asserted condition is
    // compared, so that another error on the same path would not be taken for this one.
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] {
                  KelmarIdxStream::AdjacentDocPointerSequence::Create({}, input, words,
                                                                      KelmarIdx::ccCaseSensitive);
              })),
              "!m_pSection.IsEmpty()");
    const auto noCursors = Holdwell::CoPtr<Holdwell::UnknownImplT<NoCursorIndex>>(
        new Holdwell::UnknownImplT<NoCursorIndex>(Definitions(), 1031));
    // A real section over the index without cursors: it gets past the first check and fails at the
    // second, the one for the cursor.
    const Holdwell::CoPtrC<KelmarIdx::ISection> bare(
        KelmarIdxStream::Section::Create(noCursors.Get(), Section(f.index, u"TI")));
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] {
                  KelmarIdxStream::AdjacentDocPointerSequence::Create(bare, input, words,
                                                                      KelmarIdx::ccCaseSensitive);
              })),
              "!m_pCachedDescriptorCursor.IsEmpty()");

    const SequencePtr a = KelmarIdxStream::AdjacentDocPointerSequence::Create(
        f.section, KelmarIdxStream::ArrayDocPointerSequence::Create(f.index.Get(), Records({At(1, 1, 1)})),
        words, KelmarIdx::ccCaseSensitive);
    // Its input is the empty array, so `b` has nothing to give until the swap.
    const SequencePtr b = KelmarIdxStream::AdjacentDocPointerSequence::Create(f.section, input, words,
                                                                              KelmarIdx::ccCaseSensitive);
    // Input and progress change places: `a` is now over the empty array and `b` yields the one
    // occurrence, which passes because the phrase has a single word.
    a->Swap(b);
    EXPECT_TRUE(a->AtEnd());
    EXPECT_EQ(Drain(b, true), (Docs{"1/1/1"}));
    // An array sequence is a doc-pointer sequence as well, but not of the filter's class, so the
    // swap must raise.
    EXPECT_THAT(RaisedText([&] { a->Swap(input); }), ::testing::StartsWith("Could not cast from"));
}

} // namespace
} // namespace KelmarIdxStreamTest
