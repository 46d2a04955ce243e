/*
 * Checks how doc pointer cursors move, read and copy batches, running most scenarios over both the
 * inline and the paged layout. A test fills a CursorFixture with records, takes a cursor at the
 * beginning or the end, and compares what each call returns and where the cursor then stands.
 * Removed records and those of deleted documents are skipped and not counted. A cursor may also
 * stand behind the last valid record or before the first; a step or single read beyond that point
 * raises an error, whose text is compared in full, while a batch returns 0. The last test closes
 * the index under live cursors, which then act as if they had no records.
 */
#include "kelmaridxstream_CursorSupport.h"

#include <KelmarIdx_Hits.h>

#include <gmock/gmock.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::DocPointer;
using KelmarIdxStream::DocPointerCursorPtr;

// The direction decides which text is expected: the Next calls fail at the end, the Prev calls at
// the beginning.
const char kBeyondEnd[] = ": position beyond end of valid data";
const char kBeyondBeginning[] = ": position beyond beginning of valid data";

// Joins class prefix, method name and message, so "MoveNext" with kBeyondEnd ends in "MoveNext:
// position beyond end of valid data". The prefix names neither layout, so one expected text serves
// both.
std::string Operation(const char* name, const char* message)
{
    return std::string("DocPointerCursorBase<Derived,IteratorT>::") + name + message;
}

TEST(DocPointerCursors, EachStepPassesOneValidRecord)
{
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        CursorFixture f;
        // 2 is marked removed, 3 belongs to a deleted document.
        f.index->MarkDocInfoDeleted(3);
        // Valid are 1, 4 and 5, so a full pass counts 3 although five records are stored.
        const DocPointerCursorPtr c = f.Begin(f.Over(kind, {Rec(1), Rec(2, true), Rec(3), Rec(4), Rec(5)}));
        EXPECT_EQ(c->MoveNext(3), 3);
        EXPECT_TRUE(c->AtEnd());
        c->MoveFirst();
        EXPECT_EQ(c->MoveNext(1), 1);
        EXPECT_EQ(c->PeekThisOrNextDocPointer()->GetDocInfoID(), 4); // the next valid one
        // Asking for more than is left is no error: the call passes 4 and 5, returns 2 and stops
        // at the end. Raising is left to a step that already starts there.
        EXPECT_EQ(c->MoveNext(3), 2);                                // only two valid left
        EXPECT_TRUE(c->AtEnd());
        // At the end a count of 0 is still accepted, 1 raises and a negative count fails the
        // assertion. None of these calls moves the cursor: MovePrev(5) below still passes 5, 4 and
        // 1.
        EXPECT_EQ(c->MoveNext(0), 0);
        EXPECT_EQ(RaisedText([&] { c->MoveNext(1); }), Operation("MoveNext", kBeyondEnd));
        EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { c->MoveNext(-1); })), "count >= 0");
        EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { c->MovePrev(-1); })), "count >= 0");
        EXPECT_EQ(c->MovePrev(5), 3);
        EXPECT_TRUE(c->AtStart());
        EXPECT_EQ(RaisedText([&] { c->MovePrev(1); }), Operation("MovePrev", kBeyondBeginning));
        // Before the first record both kinds step forward alike.
        EXPECT_EQ(c->MoveNext(1), 1);
        // The step from before the first has already passed record 1, so 4 and 5 are left to read.
        EXPECT_EQ(Docs(c, 9), (std::vector<int>{4, 5}));
    }
}

TEST(DocPointerCursors, WalkBothWaysAcrossPagesReadingAndPeeking)
{
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        CursorFixture f;
        f.index->MarkDocInfoDeleted(2);
        // Paged, the records stand two to a page: every second step crosses a border.
        const auto d = f.Over(kind, {Rec(1), Rec(2), Rec(3), Rec(4), Rec(5), Rec(6, true), Rec(7)});
        const DocPointerCursorPtr c = f.Begin(d);
        std::vector<int> forward;
        EXPECT_TRUE(c->AtFirst());
        // Neither peeking nor reading moves the cursor; the MoveNext at the bottom is what lets
        // the loop end.
        while (!c->AtEnd()) {
            DocPointer peeked;
            c->PeekThisOrNextDocPointer(peeked);
            DocPointer read;
            c->GetThisOrNextDocPointer(read);
            const int doc = read.DocInfoID; // packed: read into a value first
            // EXPECT_EQ takes its arguments by reference, which a packed field cannot provide, so
            // the cast makes a temporary here.
            EXPECT_EQ(doc, static_cast<int>(peeked.DocInfoID));
            EXPECT_EQ(c->PeekThisOrNextDocPointer()->GetDocInfoID(), doc); // still there
            forward.push_back(doc);
            EXPECT_EQ(c->AtLast(), doc == 7);
            c->MoveNext(1);
        }
        EXPECT_EQ(forward, (std::vector<int>{1, 3, 4, 5, 7}));
        EXPECT_EQ(RaisedText([&] { c->GetThisOrNextDocPointer(); }),
                  Operation("GetThisOrNextDocPointer", kBeyondEnd));
        EXPECT_EQ(RaisedText([&] { c->PeekThisOrNextDocPointer(); }),
                  Operation("PeekThisOrNextDocPointer", kBeyondEnd));

        // End stands on the last valid record, so 7 is the first one read backward and needs no
        // step before it.
        const DocPointerCursorPtr back = f.End(d);
        std::vector<int> backward;
        EXPECT_TRUE(back->AtLast());
        while (!back->AtStart()) {
            EXPECT_EQ(back->PeekThisOrPrevDocPointer()->GetDocInfoID(),
                      back->GetThisOrPrevDocPointer()->GetDocInfoID());
            backward.push_back(back->GetThisOrPrevDocPointer()->GetDocInfoID());
            back->MovePrev(1);
        }
        EXPECT_EQ(backward, (std::vector<int>{7, 5, 4, 3, 1}));
        // AtStart means before the first record, AtFirst means on it; once 1 has been passed the
        // two exclude each other.
        EXPECT_FALSE(back->AtFirst());
        EXPECT_EQ(RaisedText([&] { back->GetThisOrPrevDocPointer(); }),
                  Operation("GetThisOrPrevDocPointer", kBeyondBeginning));
        EXPECT_EQ(RaisedText([&] { back->PeekThisOrPrevDocPointer(); }),
                  Operation("PeekThisOrPrevDocPointer", kBeyondBeginning));
        // The object of a read is bound to the index.
        EXPECT_EQ(c->CreateClone()->GetIndex().Get(), static_cast<KelmarIdx::IIndex*>(f.index.Get()));
    }
}

TEST(DocPointerCursors, BatchesTakeValidRecordsAndKeepForwardOrder)
{
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        CursorFixture f;
        f.index->MarkDocInfoDeleted(3);
        // Valid are 1, 2, 5 and 6. Of these, 2 and 6 carry false as third argument and are the
        // ones the reliability matcher turns down further on.
        const auto d =
            f.Over(kind, {Rec(1), Rec(2, false, false), Rec(3), Rec(4, true), Rec(5), Rec(6, false, false)});
        DocPointer buffer[8];
        const DocPointerCursorPtr c = f.Begin(d);
        EXPECT_EQ(c->GetNextElements(buffer, 2), 2);
        EXPECT_EQ(DocsOf(buffer, 2), (std::vector<int>{1, 2}));
        EXPECT_EQ(c->PeekThisOrNextDocPointer()->GetDocInfoID(), 5); // behind the last examined
        EXPECT_EQ(c->GetNextElements(buffer, 0), 0);
        EXPECT_EQ(c->GetNextElements(buffer, 8), 2);
        EXPECT_TRUE(c->AtEnd());
        EXPECT_EQ(c->GetNextElements(buffer, 8), 0);
        // From behind the last backward: room for more than there are.
        EXPECT_EQ(c->GetPrevElements(buffer, 8), 4);
        // Though collected backward, the records come out in forward order and packed from
        // buffer[0], also when only 4 of the 8 places are filled.
        EXPECT_EQ(DocsOf(buffer, 4), (std::vector<int>{1, 2, 5, 6}));
        EXPECT_TRUE(c->AtStart());
        // From before the first forward, and only what the matcher takes.
        const auto reliable = Holdwell::CoPtrC<vosk::_IMatch>(KelmarIdx::CreateMatchReliableIndexItem());
        EXPECT_EQ(c->GetNextElements(buffer, reliable, 8), 2);
        EXPECT_EQ(DocsOf(buffer, 2), (std::vector<int>{1, 5}));
        c->MoveLast();
        // The rejected 6 does not use up the one place: the cursor passes it, takes 5 and stops.
        // It then stands on 2 without having tested it against the matcher.
        EXPECT_EQ(c->GetPrevElements(buffer, reliable, 1), 1);
        EXPECT_EQ(DocsOf(buffer, 1), (std::vector<int>{5}));
        EXPECT_EQ(c->PeekThisOrPrevDocPointer()->GetDocInfoID(), 2);
        // Backward in the order met, from the last record: in blocks, then beyond the first.
        c->MoveLast();
        EXPECT_EQ(c->GetPrevElementsLastFirst(buffer, 3), 3);
        EXPECT_EQ(DocsOf(buffer, 3), (std::vector<int>{6, 5, 2}));
        EXPECT_EQ(c->GetPrevElementsLastFirst(buffer, 8), 1);
        EXPECT_EQ(DocsOf(buffer, 1), (std::vector<int>{1}));
        EXPECT_TRUE(c->AtStart());
        EXPECT_EQ(c->GetPrevElementsLastFirst(buffer, 8), 0);
        // A null matcher is not read as "take everything"; it raises instead.
        EXPECT_THAT(RaisedText([&] { c->GetNextElements(buffer, Holdwell::CoPtrC<vosk::_IMatch>(), 8); }),
                    ::testing::StartsWith("Attempt to dereference null pointer"));
    }
}

TEST(DocPointerCursors, WithoutAValidRecordTheyStandAtBothEnds)
{
    const struct
    {
        const char* name;
        Kind kind;
        std::vector<DocPointer> records;
    } cases[] = {
        {"inline, every document deleted", Kind::Inline, {Rec(1), Rec(2), Rec(1)}},
        {"paged, every document deleted", Kind::Paged, {Rec(1), Rec(2), Rec(1)}},
        {"inline, no records", Kind::Inline, {}},
        {"paged, every page unlinked", Kind::Paged, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CursorFixture f;
        f.index->MarkDocInfoDeleted(1);
        f.index->MarkDocInfoDeleted(2);
        const auto d = f.Over(c.kind, c.records);
        // With nothing valid, Begin and End lead to the same state: at both ends at once, and on
        // neither a first nor a last record.
        for (const DocPointerCursorPtr& cursor : {f.Begin(d), f.End(d)}) {
            EXPECT_TRUE(cursor->AtEnd());
            EXPECT_TRUE(cursor->AtStart());
            EXPECT_FALSE(cursor->AtFirst());
            EXPECT_FALSE(cursor->AtLast());
            DocPointer buffer[4];
            // Batches report the lack of records by returning 0, whereas the single reads below
            // raise.
            EXPECT_EQ(cursor->GetNextElements(buffer, 4), 0);
            EXPECT_EQ(cursor->GetPrevElements(buffer, 4), 0);
            EXPECT_EQ(RaisedText([&] { cursor->GetThisOrNextDocPointer(); }),
                      Operation("GetThisOrNextDocPointer", kBeyondEnd));
            EXPECT_EQ(RaisedText([&] { cursor->GetThisOrPrevDocPointer(); }),
                      Operation("GetThisOrPrevDocPointer", kBeyondBeginning));
        }
    }
}

TEST(DocPointerCursors, ClonesMoveOnTheirOwnAndAllLetGoOfAClosingIndex)
{
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        CursorFixture f;
        const auto d = f.Over(kind, {Rec(1), Rec(2), Rec(3), Rec(4), Rec(5)});
        const DocPointerCursorPtr c = f.Begin(d);
        // The cursor now stands on 3. The clone starts there and goes on to 5 alone, which must
        // leave the original on 3.
        c->MoveNext(2);
        const DocPointerCursorPtr clone = c->CreateClone();
        EXPECT_EQ(clone->PeekThisOrNextDocPointer()->GetDocInfoID(), 3);
        clone->MoveNext(2);
        EXPECT_EQ(c->PeekThisOrNextDocPointer()->GetDocInfoID(), 3);
        // The temporary cursor dies at the end of this statement. Were it still registered, Close
        // would reach for a destroyed object.
        f.Begin(d)->MoveNext(1); // destroyed before the close: it unregistered itself

        f.index->Close();
        // The lists go too: a cursor that still reached its pages would read freed memory.
        f.index->CloseLists();
        // Cloning must also work on a cursor that has already let go of its index, and the copy
        // has to be just as detached.
        const DocPointerCursorPtr afterClose = c->CreateClone();
        // The braces copy the smart pointers, not the cursors, so the loop checks these same three
        // objects.
        for (const DocPointerCursorPtr& cursor : {c, clone, afterClose}) {
            EXPECT_TRUE(cursor->AtEnd());
            EXPECT_TRUE(cursor->AtStart());
            EXPECT_FALSE(cursor->AtFirst());
            EXPECT_FALSE(cursor->AtLast());
            EXPECT_TRUE(cursor->GetIndex().IsNull());
            DocPointer buffer[4];
            EXPECT_EQ(cursor->GetNextElements(buffer, 4), 0);
            EXPECT_EQ(cursor->GetPrevElements(buffer, 4), 0);
            // Repositioning a detached cursor does not raise, but finds no record either, as the
            // errors expected below show.
            cursor->MoveFirst();
            cursor->MoveLast();
            EXPECT_EQ(RaisedText([&] { cursor->PeekThisOrNextDocPointer(); }),
                      Operation("PeekThisOrNextDocPointer", kBeyondEnd));
            EXPECT_EQ(RaisedText([&] { cursor->MoveNext(1); }), Operation("MoveNext", kBeyondEnd));
        }
    }
}

} // namespace
} // namespace KelmarIdxStreamTest
