/*
 * Checks how a field definition parses destination texts into SqlDest entries and how the segment
 * owning the field collects the key columns into one SqlDestTable per table name. Most tests build
 * a Fixture, add texts through AddSqlDest or AddSqlDests, then read the destinations back from the
 * field and the tables and flags from the segment. Refused texts are checked by their message and
 * by the field staying empty. Other tests create the objects directly, to check comparison,
 * hashing and XML output without a field. The last test shares one thread-safe segment between
 * threads and compares reference counts before and after.
 */
#include "KelmarDef_TestSupport.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>

#include <kelmar/testing/Raised.h>
#include <vosk_Arrays.h>
#include <vosk_HashTables.h>

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

using String = Textura::StringT<char16_t>;

// Narrows unit by unit, which keeps the text intact only while each character fits in one byte.
// The names in these tests are ASCII; anything above that would come out as a different character.
std::string N(const String& text)
{
    const std::u16string wide = Wide(text);
    return std::string(wide.begin(), wide.end());
}

// A segment holding one field whose tag has the ID "F". The refusal test searches the raised
// message for that ID in quotes, so changing the default breaks it.
struct Fixture
{
    explicit Fixture(bool threadSafe = false, const char16_t* id = u"F")
        : segment(CreateSegment(threadSafe)), field(FieldDef::Create(threadSafe))
    {
        const TagPtr tag = CreateTag(threadSafe);
        tag->SetID(id);
        field->SetTag(tag);
        segment->AddFieldDef(field);
    }
    SegmentPtr segment;
    FieldDefPtr field;
};

// "table|column|valuePart|condition" of each destination, in the order held.
std::vector<std::string> Dests(const FieldDefPtr& field)
{
    std::vector<std::string> result;
    for (auto it = field->GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
        const auto dest = it.c_At();
        result.push_back(N(dest->GetTableName()) + "|" + N(dest->GetColumnName()) + "|" +
                         N(dest->GetValuePart()) + "|" + N(dest->GetCondition()));
    }
    return result;
}

// Passes one key column in the position that keyIndex selects and leaves the other four empty: 0
// is the document key, 1 the block key, 2 the detail tag, 3 the detail number and 4 the parent
// block key. keyIndex must stay within 0 to 4, as it indexes the array unchecked.
void AddColumn(const FieldDefPtr& field, const std::u16string& text, const std::u16string& docKey = u"",
               int keyIndex = 0)
{
    std::u16string keys[5];
    keys[keyIndex] = docKey;
    field->AddSqlDest(S(text), S(u""), S(keys[0]), S(keys[1]), S(keys[2]), S(keys[3]), S(keys[4]), S(u""),
                      true, true, false);
}

vosk::IteratorT_<String> NoSources()
{
    return Private::Snapshot(std::vector<String>());
}

} // namespace

// One AddSqlDest call leaves at most one destination. With "T1.A; T2.B" the later entry takes the
// place of the earlier one, so just T2 and B remain. "T." has a table but no column and therefore
// gives nothing, and the blank behind "B " is trimmed.
TEST(SqlDest, ColumnTexts)
{
    const struct
    {
        std::u16string text;
        std::vector<std::string> dests;
    } cases[] = {
        {u"Col", {"|Col||"}},
        {u"T.Col=EndDate", {"T|Col|EndDate|"}},
        {u"T1.A; T2.B", {"T2|B||"}},
        {u"T.", {}},
        {u"", {}},
        {u".x; A", {"|A||"}}, // an entry without a name is skipped
        {u"=;;B ", {"|B||"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Fixture f;
        AddColumn(f.field, c.text);
        EXPECT_EQ(c.dests, Dests(f.field));
    }
}

TEST(SqlDest, KeyColumnsMustNameTheDestinationsTable)
{
    Fixture f;
    AddColumn(f.field, u"T.X", u"T.DK");
    // The key is filed under its table without the prefix: "T.DK" is found as "DK" when asked for
    // T.
    EXPECT_EQ(u"DK", Wide(f.segment->GetDocKeyColumn(S(u"T"))));
    EXPECT_TRUE(f.segment->HasDocKeyColumn(S(u"T")));
    EXPECT_FALSE(f.segment->HasBlockKeyColumn(S(u"T")));

    const char* words[] = {"DocKeyColumn", "BlockKeyColumn", "DetailTagColumn", "DetailNumberColumn",
                           "ParentBlockKeyColumn"};
    // The position of a word in the list is also the keyIndex given to AddColumn, so both must
    // keep the same order. Index 2, for instance, must raise a message naming DetailTagColumn.
    for (int i = 0; i < 5; ++i) {
        Fixture g;
        EXPECT_EQ(std::string("It is impossible to use different table names for SqlDest and ") + words[i] +
                      " attribute.\n\nSqlDest table name: U\n" + words[i] + " table name: T",
                  KelmarTest::RaisedText([&] { AddColumn(g.field, u"U.X", u"T.K", i); }));
        EXPECT_TRUE(Dests(g.field).empty());
        // The conditional turns "at the end" into 0, so this expects an empty table iterator: a
        // refused call must not leave a table behind in the segment either.
        EXPECT_EQ(0, g.segment->GetSqlDestTablesIterator().AtEnd() ? 0 : 1);
    }
    // A column without a table belongs to the table with the empty name. A key qualified with T is
    // then a mismatch too, and the message shows nothing after "SqlDest table name:".
    Fixture h;
    EXPECT_EQ("It is impossible to use different table names for SqlDest and DocKeyColumn attribute.\n\n"
              "SqlDest table name: \nDocKeyColumn table name: T",
              KelmarTest::RaisedText([&] { AddColumn(h.field, u"X", u"T.DK"); }));
}

TEST(SqlDest, MultiDestinationTexts)
{
    Fixture f;
    // Unlike AddSqlDest, this keeps every named entry, and the bracketed condition applies to its
    // own entry alone. The unqualified "DK" is the default for tables without a key of their own,
    // so T1 and the empty table get DK while T2 gets DK2. Source names are trimmed, and the blank
    // one between the semicolons is dropped.
    f.field->AddSqlDests(S(u"[C] T1.A=StartDate; T2.B; X"), S(u"DK;T2.DK2"), S(u""), S(u""), S(u" S1 ; ;S2"),
                         false, true);
    EXPECT_EQ((std::vector<std::string>{"T1|A|StartDate|C", "T2|B||", "|X||"}), Dests(f.field));
    EXPECT_EQ(u"DK", Wide(f.segment->GetDocKeyColumn(S(u"T1"))));
    EXPECT_EQ(u"DK2", Wide(f.segment->GetDocKeyColumn(S(u"T2"))));
    EXPECT_EQ(u"DK", Wide(f.segment->GetDocKeyColumn(S(u""))));
    const auto first = f.field->GetSqlDestsIterator().c_At();
    std::vector<std::u16string> sources;
    for (auto it = first->GetSourceFields(); !it.AtEnd(); it.Next())
        sources.push_back(Wide(it.c_At()));
    EXPECT_EQ((std::vector<std::u16string>{u"S1", u"S2"}), sources);
    EXPECT_FALSE(first->GetSortValues());
    EXPECT_FALSE(first->GetSqlSource());

    Fixture g;
    // A key list may hold one unqualified name, because that name becomes the default. With "A;B"
    // the second name finds A already set and the call is refused before a destination is added.
    EXPECT_EQ("Default KeyColumn already defined [A].\nNew KeyColumn string: B", KelmarTest::RaisedText([&] {
                  g.field->AddSqlDests(S(u"T.C"), S(u""), S(u"A;B"), S(u""), S(u""), true, true);
              }));
    EXPECT_TRUE(Dests(g.field).empty());
}

TEST(SqlDest, NamesThatCouldLeaveTheirQuotingAreRefused)
{
    // Each text puts a character into a name that has a meaning in quoted SQL: a double quote, a
    // line break or a closing bracket. The valid "Good.A" in front shows that the whole list is
    // checked before its first entry is stored.
    for (const char16_t* text : {u"T.A\"; DROP TABLE X; --", u"T\n.A", u"[T]].A"}) {
        Fixture f;
        EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                         f.field->AddSqlDests(S(u"Good.A; ") + S(text), S(u""), S(u""),
                                                              S(u""), S(u""), true, true);
                                     }).find("'F'"));
        EXPECT_TRUE(Dests(f.field).empty()); // the good entry before it was not added either
    }
    // Key columns go through a character check as well, not just the destination itself.
    Fixture g;
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { AddColumn(g.field, u"T.A", u"T.K;--", 1); }).find("not allowed"));
    AddColumn(g.field, u"My Table.Col-1 #2"); // blanks, "-" and "#" stay valid
    EXPECT_EQ(1, g.field->GetSqlDestCount());
}

// The segment tells the document store whether its rows have destination columns to
// keep in step; a destination without an SQL source raises only this flag.
TEST(SqlDest, AnyDestinationOfAFieldMarksItsSegment)
{
    Fixture f;
    EXPECT_FALSE(f.segment->HasSqlDest());
    AddColumn(f.field, u"T.A");
    EXPECT_TRUE(f.segment->HasSqlDest());
    EXPECT_FALSE(f.segment->HasSqlSource());
}

// Destinations belong to a field, but their tables belong to the segment and are shared by its
// fields. The steps build on each other, so the counts and keys expected below depend on the order
// of the calls.
TEST(SqlDest, MergingIntoFieldAndSegment)
{
    Fixture f;
    const FieldDefPtr other = FieldDef::Create(false);
    other->SetTag(CreateTag(false));
    other->GetTag()->SetID(u"G");
    f.segment->AddFieldDef(other);
    AddColumn(f.field, u"T.A", u"BK", 1);
    // Adding T.B without a key must not clear the block key that the other field set for T. A
    // later key that is not empty replaces it, as BK2 does with BK.
    AddColumn(other, u"T.B");
    EXPECT_EQ(u"BK", Wide(f.segment->GetBlockKeyColumn(S(u"T"))));
    AddColumn(other, u"T.C", u"BK2", 1);
    EXPECT_EQ(u"BK2", Wide(f.segment->GetBlockKeyColumn(S(u"T"))));

    // Table, column, value, condition and sources match the entry already held, so nothing is
    // added. The SQL source flag of this call is dropped with it, which is why the segment still
    // reports no SQL source.
    f.field->AddSqlDest(S(u"T.A"), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), false, false,
                        true);
    EXPECT_EQ(1, f.field->GetSqlDestCount()); // the same content: the first call's flags stay
    EXPECT_TRUE(f.field->GetSqlDestsIterator().c_At()->GetSortValues());
    EXPECT_FALSE(f.segment->HasSqlSource());
    // "a" and "A" are different columns, so this is a second entry, and its SQL source flag now
    // reaches the segment.
    f.field->AddSqlDest(S(u"T.a"), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), true, true, true);
    EXPECT_EQ(2, f.field->GetSqlDestCount());
    EXPECT_TRUE(f.segment->HasSqlSource());
    // Table names are case-sensitive too: "t" gets a table of its own with no block key, while T
    // keeps BK2.
    AddColumn(f.field, u"t.A");
    Holdwell::AutoPtr<SqlDestTable> table;
    EXPECT_TRUE(f.segment->FindSqlDestTable(S(u"t"), table));
    EXPECT_EQ(u"", Wide(table->GetBlockKeyColumn()));
    EXPECT_EQ(u"BK2", Wide(f.segment->GetBlockKeyColumn(S(u"T"))));
    String detail;
    EXPECT_FALSE(f.segment->GetDetailTagColumn(S(u"Nowhere"), detail));

    const auto make = [](const char16_t* table, const char16_t* column, const char16_t* value,
                         const char16_t* condition, std::vector<String> sources) {
        return SqlDest::Create(S(table), S(column), S(value), S(condition), Private::Snapshot(sources),
                               false);
    };
    // Each neighbouring pair is decided by the next field in rank: table, column, value,
    // condition, then sources. The fields behind the deciding one are often set the other way
    // round. The first pair has column Z before column A, yet sorts first because table A comes
    // before table B.
    const Holdwell::AutoPtr<SqlDest> ordered[] = {
        make(u"A", u"Z", u"Z", u"Z", {}),        make(u"B", u"A", u"Z", u"Z", {}),
        make(u"B", u"B", u"A", u"Z", {}),        make(u"B", u"B", u"B", u"A", {}),
        make(u"B", u"B", u"B", u"B", {}),        make(u"B", u"B", u"B", u"B", {S(u"S")}),
        make(u"B", u"B", u"B", u"B", {S(u"T")}),
    };
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(ordered[i]->CompareContent(*ordered[i + 1]), 0) << i;
        EXPECT_GT(ordered[i + 1]->CompareContent(*ordered[i]), 0) << i;
    }
    // Same content as the last entry but another sort flag. Comparison and hash must both ignore
    // the flag, since equal objects with unequal hashes could not be found in a hash table.
    const auto again = make(u"B", u"B", u"B", u"B", {S(u"T")});
    again->SetSortValues(false);
    EXPECT_EQ(0, again->CompareContent(*ordered[6]));
    EXPECT_EQ(again->GetContentHashValue(), ordered[6]->GetContentHashValue());
    for (const auto& dest : ordered)
        EXPECT_GE(dest->GetContentHashValue(), 0);
    EXPECT_TRUE(f.field->ContainsSqlDest(*f.field->GetSqlDestsIterator().c_At()));
    EXPECT_FALSE(f.field->ContainsSqlDest(*ordered[0]));
}

TEST(SqlDest, HashTraitsKeepOneEntryPerNameAndPerContent)
{
    vosk::HashTableT<Holdwell::AutoPtrC<SqlDestTable>, SqlDestTable::CompareByTableName> tables;
    const auto table = [](const char16_t* name) {
        return Holdwell::AutoPtrC<SqlDestTable>(
            SqlDestTable::Create(S(name), S(u"DK"), S(u""), S(u""), S(u""), S(u""), false));
    };
    EXPECT_TRUE(tables.Add(table(u"T1")));
    EXPECT_TRUE(tables.Add(table(u"t1"))); // names compare case-sensitively
    EXPECT_FALSE(tables.Add(table(u"T1")));
    Holdwell::AutoPtrC<SqlDestTable> found;
    // The traits let a lookup take the bare name, so no table object has to be built for the
    // search.
    EXPECT_TRUE(tables.Lookup(S(u"t1"), found));
    EXPECT_EQ(u"t1", Wide(found->GetTableName()));
    EXPECT_FALSE(tables.Lookup(S(u"T2"), found));

    vosk::HashTableT<Holdwell::AutoPtrC<SqlDest>, SqlDest::CompareByContent> dests;
    const auto dest = [](const char16_t* column, std::vector<String> sources, bool sort) {
        const auto made =
            SqlDest::Create(S(u"T"), S(column), S(u""), S(u""), Private::Snapshot(sources), false);
        made->SetSortValues(sort);
        return Holdwell::AutoPtrC<SqlDest>(made);
    };
    EXPECT_TRUE(dests.Add(dest(u"A", {S(u"S")}, true)));
    EXPECT_FALSE(dests.Add(dest(u"A", {S(u"S")}, false))); // the flags do not count
    EXPECT_TRUE(dests.Add(dest(u"A", {}, true)));
    EXPECT_TRUE(dests.Add(dest(u"a", {S(u"S")}, true)));
    // Four calls to Add leave three entries: column A with source S, A without sources, and a with
    // source S. The one refused differed in its sort flag alone.
    EXPECT_EQ(3, dests.GetCount());
    EXPECT_LT(SqlDest::CompareByContent::Compare(dest(u"A", {}, true), dest(u"A", {S(u"S")}, true)), 0);
    // The column outranks the sources: "a" sorts after "A" even though its empty source list would
    // put it first.
    EXPECT_GT(SqlDest::CompareByContent::Compare(dest(u"a", {}, true), dest(u"A", {S(u"S")}, true)), 0);
}

TEST(SqlDest, WritesItsElement)
{
    // The element takes its key attributes from the table and the rest from the destination, and
    // empty values are left out. The semicolon joining the sources is written as a character
    // reference, while the apostrophe stays as it is.
    const auto table = SqlDestTable::Create(S(u"T"), S(u"DK"), S(u""), S(u"DT"), S(u""), S(u"PB"), false);
    const auto dest = SqlDest::Create(S(u"T"), S(u"Col"), S(u"EndDate"), S(u"A eq \"x&y\""),
                                      Private::Snapshot(std::vector<String>{S(u"S&1"), S(u"S'2")}), false);
    dest->SetSortValues(false);
    EXPECT_EQ("<kx:SqlDest Condition=\"A eq &quot;x&amp;y&quot;\" Column=\"T.Col=EndDate\" "
              "DocKeyColumn=\"T.DK\" DetailTagColumn=\"T.DT\" ParentBlockKeyColumn=\"T.PB\" "
              "SourceFields=\"S&amp;1&#x3b;S'2\"/>",
              WrittenXML([&](Markwell::XMLWriteStream& xml) { dest->WriteXML(xml, table); }));
    // Flags are written only in one state. SortValues appears here because a new destination has
    // it on, and it is missing above where it was switched off. RemoveDuplicateValues is written
    // when off and SqlSource when on. Without a table name the columns carry no prefix.
    const auto plain = SqlDest::Create(S(u""), S(u"Col"), S(u""), S(u""), NoSources(), false);
    plain->SetRemoveDuplicateValues(false);
    plain->SetSqlSource(true);
    const auto bare = SqlDestTable::Create(S(u""), S(u"DK"), S(u""), S(u""), S(u""), S(u""), false);
    EXPECT_EQ("<kx:SqlDest Column=\"Col\" DocKeyColumn=\"DK\" SortValues=\"true\" "
              "RemoveDuplicateValues=\"false\" SqlSource=\"true\"/>",
              WrittenXML([&](Markwell::XMLWriteStream& xml) { plain->WriteXML(xml, bare); }));
}

// The server reads one definition set on all its request threads: every reader copies
// the destinations' and their tables' pointers, so a count that is not atomic loses
// steps and leaves an object freed early or never.
TEST(SqlDest, ConcurrencySixteenThreadsReadTheDestinationsOfAThreadSafeSegment)
{
    constexpr int kThreads = 16;
    constexpr int kRounds = 2000;
    Fixture f(true);
    f.field->AddSqlDests(S(u"[C] T1.A=StartDate; T2.B; X"), S(u"DK;T2.DK2"), S(u""), S(u""), S(u"S1"), true,
                         true);
    AddColumn(f.field, u"T3.C", u"T3.DK");
    // Plain pointers, so that the list itself does not raise the counts it is meant to watch. The
    // fixture keeps the objects alive until the end of the test.
    std::vector<const Loomer::MTRefObject*> shared;
    for (auto it = f.field->GetSqlDestsIterator(); !it.AtEnd(); it.Next())
        shared.push_back(it.c_At().Get());
    for (const char16_t* name : {u"T1", u"T2", u"T3", u""}) {
        Holdwell::AutoPtr<SqlDestTable> table;
        ASSERT_TRUE(f.segment->FindSqlDestTable(S(name), table));
        shared.push_back(table.Get());
    }
    // Four destinations (T1.A, T2.B, X and T3.C) and four tables (T1, T2, T3 and the one with the
    // empty name).
    ASSERT_EQ(shared.size(), 8u);
    std::vector<int> before;
    for (const Loomer::MTRefObject* object : shared) {
        EXPECT_TRUE(object->IsThreadSafe());
        before.push_back(object->GetRefCount_());
    }

    const Holdwell::CoPtrC<ISegment> segment(f.segment);
    // Holds the threads back until all sixteen have arrived, so that their rounds overlap instead
    // of running one after another.
    std::latch start(kThreads);
    // Sized before the threads start and never resized while they run. Each thread adds to its own
    // element, so the sums need no lock.
    std::vector<std::size_t> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                vosk::ArrayT<Holdwell::AutoPtrC<SqlDest>> dests;
                vosk::ArrayInserterT<Holdwell::AutoPtrC<SqlDest>> inserter(&dests);
                f.field->GetSqlDests(inserter);
                // What a save keeps of them while it writes: copies, taken and let go
                // outside the segment's lock.
                std::vector<Holdwell::AutoPtrC<Loomer::MTRefObject>> held;
                for (int i = 0; i < dests.Count(); ++i) {
                    Holdwell::AutoPtrC<SqlDestTable> table;
                    if (!segment->FindSqlDestTable(dests[i]->GetTableName(), table))
                        continue;
                    seen[static_cast<std::size_t>(t)] +=
                        static_cast<std::size_t>(table->GetTableName().Length());
                    // Four copies of two pointers for each of four destinations make 32 references
                    // per round, all given back when the vector goes out of scope at the end of
                    // the round.
                    for (int copy = 0; copy < 4; ++copy) {
                        held.emplace_back(dests[i]);
                        held.emplace_back(table);
                    }
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], std::size_t{kRounds} * 6) << t; // "T1", "T2", "T3" and the own table of X
    // Read after the joins, when no thread holds a copy any more. Each count must be back at its
    // earlier value: a higher one means a lost release, a lower one a lost acquire.
    for (std::size_t i = 0; i < shared.size(); ++i)
        EXPECT_EQ(shared[i]->GetRefCount_(), before[i]) << i;
}
