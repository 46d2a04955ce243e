// The lowest and highest stored key of a type and the five counts of documents (a
// table, a definition, a key range, a set of key ranges, a query), each checked
// against rows the test wrote into the master table of type DOC on an SQLite file.
#include "kelmardb_DocStoreTesting.h"

#include <kelmardoc_documentqueries.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyrangecollector.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>

namespace KelmarDBTest {
namespace {

using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// The status is passed as a parameter beside the SQL text, while the OR filters in the tests below
// are written out as text, so both ways of giving a filter are counted.
FilterPtrC Status(int status)
{
    return FilterPtrC(Askwell::ParametrizedFilter::Create(
        u"STATUS = ?", Askwell::QueryParam(u"STATUS", Askwell::QueryValue(status))));
}

// A range carries its type in its keys: the count finds the definition from them, which is why the
// unknown type NONE fails further down.
KelmarDoc::KeyRange Range(const char16_t* from, const char16_t* to)
{
    return KelmarDoc::KeyRange(KelmarDef::BlockKey(from), KelmarDef::BlockKey(to));
}

// A kind of query the store does not know.
class OddQuery : public KelmarDoc::DocumentQuery
{
public:
    // Apart from its class this is an ordinary query, with a real definition, arAny and
    // dacIgnoreLockState, so a refusal can only come from its kind.
    explicit OddQuery(DocumentDefPtrC def)
        : DocumentQuery(std::move(def), KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState, false)
    {}
    // The error for an unknown kind of query ends with this name, and the test compares the whole
    // message.
    String GetTypeName() const override { return u"OddQuery"; }
    void WriteContentToXML(Markwell::XMLWriteStream&) const override {}
};

// The tests write their rows with plain inserts on the connection of the base fixture and count
// them through its service, so the expected numbers do not depend on how documents are saved.
class DocumentCounts : public DocStore
{
protected:
    // No document is built or saved, so a test can store key texts as odd as a number with 33
    // letters behind it. Only these three columns are given a value.
    void Add(const char16_t* key, int status) const
    {
        InsertRow(*connection, u"KDBDOC_DEEDS",
                  {{u"DOCKEY", ZEPT::VariantValue(String(key))},
                   {u"LOCKSTATE", ZEPT::VariantValue(0)},
                   {u"STATUS", ZEPT::VariantValue(status)}});
    }
    // DOC 3, 5, 5B, 6, 7, 9, 12; status 2 for 5B, 6, 9 and 12.
    void AddNumbered() const
    {
        // The numbers 4, 8, 10 and 11 have no row, so a range can begin or end at a key that is
        // not stored: 1 to 4 counts just the 3.
        for (const auto& [key, status] :
             std::vector<std::pair<const char16_t*, int>>{{u"DOC     00000003", 1},
                                                          {u"DOC     00000005", 1},
                                                          {u"DOC     00000005B", 2},
                                                          {u"DOC     00000006", 2},
                                                          {u"DOC     00000007", 1},
                                                          {u"DOC     00000009", 2},
                                                          {u"DOC     00000012", 2}})
            Add(key, status);
    }
    // U-KIM may read DOC 5, 5B and 9 only.
    void GrantReading() const
    {
        connection->ExecuteCommand(
            String(u"CREATE TABLE EFFECTIVE_USER_PERMISSION (DOCKEY TEXT, USERID TEXT, PERMISSION INTEGER)"));
        // The row of U-ANNA shows that rights are taken per user: if the user were ignored, a
        // count with arRead would give 4 instead of 3.
        connection->ExecuteCommand(
            String(u"INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('DOC     00000005', 'U-KIM', 1), "
                   u"('DOC     00000005B', 'U-KIM', 1), ('DOC     00000009', 'U-KIM', 1), "
                   u"('DOC     00000012', 'U-ANNA', 1)"));
        // The table was created after the connection was opened, so the connection has to read its
        // schema again to know of it.
        connection->QueryDBSchema();
    }
};

TEST_F(DocumentCounts, BoundsAreTheLowestAndHighestStoredKeys)
{
    // One text holds both results and both keys, so a single comparison checks them together. The
    // keys start at 99, a number that is not stored, and a search that left its key untouched
    // would show it.
    const auto bounds = [&](const FilterPtrC& filter) {
        DocKey low(u"DOC     00000099"), high(u"DOC     00000099");
        const bool foundLow = Service().FindMinDocKey(Def(u"DOC"), filter, low);
        const bool foundHigh = Service().FindMaxDocKey(Def(u"DOC"), filter, high);
        return (foundLow ? "found " : "none ") + Text(low.GetText()) + " | " +
               (foundHigh ? "found " : "none ") + Text(high.GetText());
    };
    // The blank after each "none" is followed by an empty key text, so a search without a hit must
    // empty the key as well as return false.
    EXPECT_EQ(bounds(nullptr), "none  | none ") << "an empty table";
    // Index 15 is the last digit of the number, after eight characters of type and seven digits.
    // It is '3' for key 3 and '0' for both 10 and 10A, so 3 gets status 1 and the others 2.
    for (const char16_t* key : {u"DOC     00000010", u"DOC     00000003", u"DOC     00000010A"})
        Add(key, key[15] == u'3' ? 1 : 2);
    // Status 2 leaves out key 3, which moves the lowest key up to 10. Status 1 matches one row,
    // which is then the lowest and the highest at once, and status 9 matches none although the
    // table has rows.
    const struct
    {
        FilterPtrC filter;
        const char* bounds;
    } cases[] = {
        {nullptr, "found DOC     00000003 | found DOC     00000010A"},
        {Status(2), "found DOC     00000010 | found DOC     00000010A"},
        {Status(1), "found DOC     00000003 | found DOC     00000003"},
        {Status(9), "none  | none "},
        // A filter of empty SQL adds no condition.
        {FilterPtrC(Askwell::ParametrizedFilter::Create(u"")),
         "found DOC     00000003 | found DOC     00000010A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bounds(c.filter), c.bounds);

    // The filter is used as given: the rights table narrows nothing here.
    GrantReading();
    // None of the keys stored here (3, 10 and 10A) is among those granted to U-KIM, so a search
    // that took account of rights would find nothing at all.
    EXPECT_EQ(bounds(nullptr), "found DOC     00000003 | found DOC     00000010A");
    DocKey key;
    // A missing definition is a broken precondition, not an empty result: it raises an assertion
    // whose text is the failed condition.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Service().FindMaxDocKey(nullptr, nullptr, key); })),
              "!pDocDef.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Service().FindMinDocKey(nullptr, nullptr, key); })),
              "!pDocDef.IsEmpty()");
    // The text of a filter becomes part of the statement, so one that holds a further statement is
    // refused with an error naming both the text and the table.
    EXPECT_EQ(
        RaisedText([&] {
            Service().FindMaxDocKey(
                Def(u"DOC"), FilterPtrC(Askwell::ParametrizedFilter::Create(u"1=1; DROP TABLE KDBDOC_DEEDS")),
                key);
        }),
        "The SQL text '1=1; DROP TABLE KDBDOC_DEEDS' of a query on table 'KDBDOC_DEEDS' is not allowed: "
        "it could change the statement it is used in.");
}

TEST_F(DocumentCounts, ARangeCountsEverySuffixOfItsNumbersAndNothingOutsideThem)
{
    AddNumbered();
    // The bound of a range is the highest number followed by 32 "z": a suffix of 32
    // "z" still counts, one of 33 no longer does.
    const String z32(std::u16string(32, u'z').c_str());
    // With its 32 letters this key equals the upper bound of a range that ends at 5, and the bound
    // itself is included.
    Add((u"DOC     00000005" + z32).c_str(), 1);
    // One letter more sorts behind that bound but still before 6, so the key is missing from 5 to
    // 5 and present in 5 to 7.
    Add((u"DOC     00000005" + z32 + u"z").c_str(), 1);
    const FilterPtrC either(Askwell::ParametrizedFilter::Create(u"STATUS = 1 OR STATUS = 2"));
    // With the OR filter, 5 to 7 gives 6: 5, 5B, both keys with the long suffixes, 6 and 7. Status
    // 2 leaves 5B and 6 of them. The last range begins just above 12, the highest number stored.
    const struct
    {
        const char16_t* from;
        const char16_t* to;
        FilterPtrC filter;
        int count;
    } cases[] = {
        {u"DOC     00000005", u"DOC     00000005", nullptr, 3}, // 5, 5B, 5zz..z
        {u"DOC     00000001", u"DOC     00000004", nullptr, 1},
        {u"DOC     00000005", u"DOC     00000007", Status(2), 2},
        // The filter stays inside the range although its top level is an OR.
        {u"DOC     00000005", u"DOC     00000007", either, 6},
        {u"DOC     00000013", u"DOC     00000020", nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Service().GetDocumentCount(Range(c.from, c.to), c.filter, KelmarDoc::arAny), c.count)
            << Text(c.from) << " - " << Text(c.to);

    // A set counts the sum of its ranges.
    KelmarDoc::KeyRangeSet set;
    set.AddRange(Range(u"DOC     00000001", u"DOC     00000003"));
    set.AddRange(Range(u"DOC     00000006", u"DOC     00000006"));
    set.AddRange(Range(u"DOC     00000009", u"DOC     00000012"));
    // The sums below have one term for each range, so the set must have kept the three apart.
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(Service().GetDocumentCount(set, nullptr, KelmarDoc::arAny), 1 + 1 + 2);
    // Key 3 has status 1, so the first range adds nothing. The second adds 6, the third 9 and 12.
    EXPECT_EQ(Service().GetDocumentCount(set, Status(2), KelmarDoc::arAny), 0 + 1 + 2);

    // An empty range, an empty set and an empty table name are refused by assertion. None of them
    // counts as zero or as the whole table.
    EXPECT_EQ(AssertedCondition(RaisedText(
                  [&] { Service().GetDocumentCount(KelmarDoc::KeyRange(), nullptr, KelmarDoc::arAny); })),
              "!keyRange.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText(
                  [&] { Service().GetDocumentCount(KelmarDoc::KeyRangeSet(), nullptr, KelmarDoc::arAny); })),
              "!keyRangeSet.IsEmpty()");
    // The range itself is well formed. It fails because no definition belongs to the type NONE in
    // its keys.
    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  Service().GetDocumentCount(Range(u"NONE    00000001", u"NONE    00000002"), nullptr,
                                             KelmarDoc::arAny);
              })),
              "!pDocumentDef.IsEmpty()");
    // The explicit string type selects the overload that takes a table name.
    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  Service().GetDocumentCount(Textura::LightStringT<char16_t>(), nullptr, KelmarDoc::arAny);
              })),
              "!tableName.IsEmpty()");
}

TEST_F(DocumentCounts, QueriesCountWhatTheirSelectionSelects)
{
    AddNumbered();
    const KelmarDoc::DocumentSelectQuery select(u"DOCKEY, STATUS", Def(u"DOC"), Status(2), u"DOCKEY",
                                                KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState, false);
    // A page of a range query counts the whole selection.
    const KelmarDoc::DocumentRangeQuery range(
        u"DOCKEY", Def(u"DOC"), Status(2), u"DOCKEY", KelmarDoc::DocumentRangeQuery::dirNext, 1,
        KelmarDoc::DocumentAnchor(DocKey(u"DOC     00000009"), KelmarDef::BlockKey()), KelmarDoc::arAny,
        u"DOCKEY", KelmarDoc::dacIgnoreLockState, false);
    // The statement does its own counting, so the expected 3 is the number it returns (3, 5 and
    // 7), not the one row in which it returns it.
    const KelmarDoc::DocumentSQLQuery sql(Def(u"DOC"),
                                          u"SELECT COUNT(*) FROM {KDBDOC_DEEDS} WHERE STATUS = 1", {},
                                          KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState, false);
    EXPECT_EQ(Service().GetDocumentCount(select), 4);
    // Only 9 and 12 lie at or behind the anchor, yet 5B and 6 count too: neither the anchor nor
    // the page size of 1 limits the result.
    EXPECT_EQ(Service().GetDocumentCount(range), 4);
    EXPECT_EQ(Service().GetDocumentCount(sql), 3);
    // No rights table has been created in this test, and then arRead narrows nothing: all seven
    // rows count.
    EXPECT_EQ(Service().GetDocumentCount(Def(u"DOC"), nullptr, KelmarDoc::arRead), 7);
    EXPECT_EQ(Service().GetDocumentCount(u"KDBDOC_DEEDS", Status(1), KelmarDoc::arRead), 3);
    EXPECT_EQ(RaisedText([&] { Service().GetDocumentCount(OddQuery(Def(u"DOC"))); }),
              "DBDocumentServiceBase::GetDocumentCount - could not generate ADO command for query of type "
              "OddQuery");
}

TEST_F(DocumentCounts, TheRightsFilterNarrowsTheFormsWithARight)
{
    AddNumbered();
    GrantReading();
    // The set holds 3, 5 and 5B in its first range, 9 and 12 in its second. U-KIM may read 5, 5B
    // and 9 of these five.
    KelmarDoc::KeyRangeSet set;
    set.AddRange(Range(u"DOC     00000001", u"DOC     00000005"));
    set.AddRange(Range(u"DOC     00000009", u"DOC     00000012"));
    const struct
    {
        KelmarDoc::AccessRight right;
        // The expected counts, one for each form of the call. For arRead the range from 5 to 7
        // gives 5 and 5B, while the definition and the query, which also ask for status 2, give 5B
        // and 9.
        int table, definition, range, ranges, query;
    } cases[] = {
        {KelmarDoc::arRead, 3, 2, 2, 3, 2}, // 5, 5B, 9 (the definition and query forms: status 2)
        {KelmarDoc::arAny, 7, 4, 4, 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        EXPECT_EQ(Service().GetDocumentCount(u"KDBDOC_DEEDS", nullptr, c.right), c.table);
        EXPECT_EQ(Service().GetDocumentCount(Def(u"DOC"), Status(2), c.right), c.definition);
        EXPECT_EQ(
            Service().GetDocumentCount(Range(u"DOC     00000005", u"DOC     00000007"), nullptr, c.right),
            c.range);
        EXPECT_EQ(Service().GetDocumentCount(set, nullptr, c.right), c.ranges);
        EXPECT_EQ(Service().GetDocumentCount(KelmarDoc::DocumentSelectQuery(
                      Def(u"DOC"), Status(2), u"", c.right, KelmarDoc::dacIgnoreLockState)),
                  c.query);
    }
}

} // namespace
} // namespace KelmarDBTest
