// The values that the cascaded statements write: a field's SQL value, the text of a
// column's gathered values, the integer of a numeric column, and the query set's
// rows.
#include "kelmardb_cascadetesting.h"

#include <Askwell_QueryParam.h>
#include <KelmarDef_FieldDef.h>

#include <functional>

namespace {

using namespace KelmarDBTest;
using KelmarDB::FieldSqlDest;
using KelmarDB::FieldValuesGroup;

// Adds to the shared fixture the helpers that turn a field into a record and read its SQL value as
// text, so the tests can compare plain strings.
class CascadedValues : public CascadeTest
{
protected:
    // A record of the field with its definition's first destination, under another
    // qualifier when one is given.
    static FieldSqlDest Record(const KelmarDoc::FieldPtrC& field, const char16_t* qualifier = nullptr)
    {
        String part;
        vosk::IteratorT_<String> sources;
        // A field whose definition lists no destination leaves the iterator at its end; the part
        // and the sources then stay empty and a record is still built.
        if (auto dests = field->GetFieldDef()->GetSqlDestsIterator(); !dests.AtEnd()) {
            part = dests.c_At()->GetValuePart();
            sources = dests.c_At()->GetSourceFields();
        }
        // A given qualifier replaces only the value part. The source fields still come from the
        // first destination, so one DATING definition can be tried with several qualifiers.
        return FieldSqlDest(field, u"T", u"C", qualifier ? String(qualifier) : part, sources, false, true, 1,
                            0, -1);
    }
    std::string SqlValue(const FieldSqlDest& record) const
    {
        return Text(KelmarDB::GetSqlValue(Environment(), record));
    }
    // Read from the open connection, so the table must already exist there; the fixture's
    // constructor has run the table script by then.
    Holdwell::CoPtrC<Tablora::IColumnDef> Column(const char16_t* table, const char16_t* column) const
    {
        return connection->GetTableDefs()->GetColumnDef(table, column);
    }
};

TEST_F(CascadedValues, FieldsGiveTheirSqlValues)
{
    // The number "12" shows up again in the first case: "UNIT" filled with spaces to eight
    // characters, then 12 filled with zeros to eight digits.
    const KelmarDB::DBDocumentPtr document = NewDocument(u"FONDS", u"12");
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    // Makes a field with its own value and child fields tagged A, B, C in list order. Pass at most
    // three children, as the tag array has no fourth entry.
    const auto group = [&](const char16_t* tag, const char16_t* own, std::vector<String> children) {
        const KelmarDoc::FieldPtr field = root->CreateChildField(tag, own);
        const char16_t* tags[] = {u"A", u"B", u"C"};
        for (std::size_t i = 0; i < children.size(); ++i)
            field->CreateChildField(tags[i], children[i]);
        return KelmarDoc::FieldPtrC(field);
    };
    // In the DATING cases the qualifier picks the result: "1950" gives its first day, its last day
    // or both joined by a hyphen. "union" works in either letter case, "first" gives the trimmed
    // text, and a text that is no date gives an empty start date.
    const auto plain = [&](const char16_t* tag, const char16_t* value) {
        return KelmarDoc::FieldPtrC(root->CreateChildField(tag, value));
    };
    const String longA(std::u16string(250, u'a').c_str());
    const String tenB(std::u16string(10, u'b').c_str());
    const struct
    {
        // A function rather than a finished record, so each field is created only when the loop
        // reaches its case. The fields pile up under the same root block.
        std::function<FieldSqlDest()> record;
        std::string expected;
    } cases[] = {
        // The key field's value is "12"; the block key is what the rows refer to.
        {[&] { return Record(root->GetKeyField()); }, "UNIT    00000012"},
        {[&] { return Record(plain(u"TITLE", u"  Akte 12  ")); }, "Akte 12"},
        {[&] { return Record(plain(u"DATING", u"1950"), u"StartDate"); }, "1950.01.01"},
        {[&] { return Record(plain(u"DATING", u"1950"), u"EndDate"); }, "1950.12.31"},
        {[&] { return Record(plain(u"DATING", u"1950"), u"union"); }, "1950.01.01-1950.12.31"},
        {[&] { return Record(plain(u"DATING", u" 1950 "), u"UNION"); }, "1950.01.01-1950.12.31"},
        {[&] { return Record(plain(u"DATING", u" 1950 "), u"first"); }, "1950"},
        {[&] { return Record(plain(u"DATING", u"no date at all"), u"StartDate"); }, ""},
        {[&] {
             // The empty middle child adds neither text nor a separator, so the result is "A - C"
             // and not "A -  - C".
             return Record(group(u"SRC", u"", {u"A", u"", u"C"}));
         },
         "A - C"},
        {[&] {
             return Record(group(u"LIST", u"", {u"x", u"", u"y"}));
         },
         "x,y"},
        {[&] {
             // A value of the field's own wins, and the children are then not gathered.
             return Record(group(u"SRC", u"own", {u"A", u"B"}));
         },
         "own"},
        // The text stops growing after the child that takes it to 255 characters.
        {[&] {
             // 250 characters are below the limit, so the second child is still added: 250 + 3 +
             // 10 = 263. It goes in whole, past 255, and only "c" is left out.
             return Record(group(u"SRC", u"", {longA, tenB, u"c"}));
         },
         Text(longA) + " - " + Text(tenB)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlValue(c.record()), c.expected);
}

TEST_F(CascadedValues, ColumnTextsOrderJoinAndFitTheValues)
{
    // The two columns differ in what they take: TITLE joins the values with commas, while SHELF
    // keeps just the first one after ordering, "a" when sorted and "b" when not.
    const auto title = Column(u"ARCHIVE", u"TITLE");
    const auto shelf = Column(u"ARCHIVE", u"SHELF");
    // Ten characters more than the 40 that the last case expects to be left for TITLE.
    const String fifty(std::u16string(50, u'x').c_str());
    const struct
    {
        // Duplicates go only in the sorted cases: with sorting off, "b", "a", "b" keeps both "b"
        // texts even though removal is on.
        bool sort, removeDuplicates;
        std::vector<String> values;
        Holdwell::CoPtrC<Tablora::IColumnDef> column;
        std::string expected;
    } cases[] = {
        {true, true, {u"b", u"a", u"b"}, title, "a,b"},
        {true, false, {u"b", u"a", u"b"}, title, "a,b,b"},
        {false, true, {u"b", u"a", u"b"}, title, "b,a,b"},
        {true, true, {u"b", u"", u"a"}, title, "a,b"},
        {true, true, {u"b", u"a", u"b"}, shelf, "a"},
        {false, false, {u"b", u"a", u"b"}, shelf, "b"},
        {true, true, {u""}, title, " "},
        {false, false, {fifty}, title, std::string(40, 'x')},
    };
    for (const auto& c : cases) {
        FieldValuesGroup group(c.sort, c.removeDuplicates);
        // Sequence numbers start at 1 and follow the list, so the unsorted cases expect the values
        // in the order written here.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            group.Add(static_cast<int>(i) + 1, c.values[i]);
        EXPECT_EQ(Text(KelmarDB::GetColumnText(group, c.column, connection)), c.expected)
            << c.sort << c.removeDuplicates;
    }
}

// A group's values by sequence number, whether the group holds its one value apart or
// has moved it into its map: a known number gets the new text, and the count and the
// map agree.
TEST(CascadedValueGroups, AKnownNumberGetsTheNewTextInAnyForm)
{
    const struct
    {
        std::vector<std::pair<int, const char16_t*>> added;
        bool sort;
        std::string expected; // number=text in the map's order after Reorder
    } cases[] = {
        {{}, false, ""},
        {{{3, u"a"}}, false, "3=a"},
        {{{3, u"a"}, {3, u"b"}}, false, "3=b"},
        {{{3, u"a"}, {1, u"b"}}, false, "1=b 3=a"},
        {{{3, u"a"}, {1, u"b"}, {3, u"c"}}, false, "1=b 3=c"},
        {{{3, u"b"}, {1, u"a"}, {3, u"c"}}, true, "1=a 3=c"},
    };
    for (const auto& c : cases) {
        FieldValuesGroup group(c.sort, false);
        for (const auto& [number, text] : c.added)
            group.Add(number, text);
        // Asked before Reorder, so it also covers a group whose single value is still held apart
        // from the map.
        EXPECT_EQ(group.IsEmpty(), c.added.empty());
        // Must come before the map is read, since the expected texts describe the map after this
        // call, including the group with one value.
        group.Reorder();
        std::string got;
        int count = 0;
        // The entries are counted along the way, so that GetCount is checked against the map
        // itself: adding 3, 1 and 3 again must give 2.
        for (vosk::OrderedMapIteratorT<int, String> it(&group.GetValues()); !it.AtEnd(); it.Next(), ++count)
            got += (got.empty() ? "" : " ") + std::to_string(it.cref_At().first) + "=" + Text(it.cref_At().second);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(group.GetCount(), count) << c.expected;
    }
}

TEST(CascadedIntegers, ANumericColumnTakesTheIntegerAtTheStartSaturated)
{
    // The results are bound to the signed 64-bit range: one above the maximum already gives the
    // maximum. Leading blanks and a plus sign are dropped, reading stops at the first character
    // that is no digit, and a text without a leading number gives 0.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"12abc", "12"},
        {u"abc", "0"},
        {u"-7", "-7"},
        {u"", "0"},
        {u"  42 ", "42"},
        {u"+5", "5"},
        {u"-0", "0"},
        {u"9223372036854775807", "9223372036854775807"},
        {u"9223372036854775808", "9223372036854775807"},
        {u"9999999999999999999999999", "9223372036854775807"},
        {u"-9999999999999999999999999", "-9223372036854775808"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Text(KelmarDB::LeadingIntegerText(String(text))), expected) << Text(String(text));
}

TEST(CascadedQuerySets, ARowOfTheWrongLengthLeavesNoEntry)
{
    KelmarDB::QuerySet set;
    const KelmarDB::QueryParamRow row(new Askwell::QueryParamArray);
    // The row holds a single value, which fits a statement with one placeholder but not one with
    // two.
    row->Add(
        Holdwell::CoPtr<Askwell::IQueryParam>(Askwell::QueryParam::Create(u"A", Askwell::QueryValue(1))));
    // The raised text is searched for the failed condition, so rewording that condition in the
    // library makes this test fail.
    EXPECT_NE(RaisedText([&] {
                  KelmarDB::AppendQuerySetRow(set, u"T ?, ?", 2, row);
              }).find("pRow->Count() == m_nColCount"),
              std::string::npos);
    // The refused row must not leave an empty entry behind for its statement text.
    EXPECT_TRUE(set.IsEmpty());
    KelmarDB::AppendQuerySetRow(set, u"T ?", 1, row);
    // The same text again extends the existing entry, hence one entry with two rows below.
    KelmarDB::AppendQuerySetRow(set, u"T ?", 1, row);
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.Get(String(u"T ?"))->GetRowCount(), 2);
}

} // namespace
