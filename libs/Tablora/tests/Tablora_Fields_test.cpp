/*
 * Tests how the fields of an open record set are found, read and written, against an in-memory
 * SQLite table of two rows. The fixture opens the rows on a client-side static cursor, so a test
 * can move to a row by number and change its fields. Conversions are listed as tables of cases,
 * each with a callable and its expected text. Later tests compare two ways to the same answer:
 * in-place reads with general ones, appended text with GetStringValue, and lookups by list with
 * lookups by name.
 */
#include "Tablora_TestConnection.h"

#include <Tablora_FieldValues.h>
#include <Tablora_Recordset.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ScriptedDatabase.h>

#include <cstring>
#include <functional>

using namespace TabloraTest;
using Tablora::FieldsC;
using Tablora::String;

namespace {

class Fields : public ConnectionTest
{
protected:
    void SetUp() override
    {
        connection = OpenSqlite();
        Run(connection,
            u"CREATE TABLE V (ID INTEGER PRIMARY KEY, NAME TEXT, NUM NUMERIC, DATA BLOB, W TEXT)");
        // Row 1 holds values that convert badly or partly, and row 2 holds NULL in the three
        // middle columns. The blob is random because the tests look at its length of 25, not at
        // its bytes.
        Run(connection, u"INSERT INTO V VALUES (1, 'maybe', 12.7, randomblob(25), '  -42abc'), "
                        u"(2, NULL, NULL, NULL, 'x1')");
        // The select order fixes the positions used below: ID 0, NAME 1, NUM 2, DATA 3, W 4.
        rows = connection->OpenRecordset(String(u"SELECT ID, NAME, NUM, DATA, W FROM V ORDER BY ID"),
                                         adOpenStatic, adLockOptimistic, adUseClient);
    }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
    Holdwell::CoPtr<Tablora::IRecordset> rows;
};

std::string Text(const String& text)
{
    return Narrow(text);
}

} // namespace

TEST_F(Fields, TypedReadersGiveTheDefaultForNullAndWhatDoesNotConvert)
{
    struct Case
    {
        int row;
        const char* what;
        std::function<std::string(const FieldsC&)> read;
        const char* expected;
    };
    // Captured by reference in two of the cases, which run before the test returns.
    char buffer[10] = {};
    // Row numbers count from one and match the ID. NUM holds 12.7 and reads as 13 both as an
    // integer and as a string. For the 64-bit read, leading spaces are skipped and the digits are
    // taken up to the first other character, so '  -42abc' gives -42, while 'x1' has no leading
    // number and gives 0.
    const Case cases[] = {
        {2, "string of NULL", [](const FieldsC& f) { return Text(Tablora::GetStringValue(f, u"NAME")); }, ""},
        {2, "long of NULL", [](const FieldsC& f) { return std::to_string(Tablora::GetLongValue(f, u"NUM")); },
         "0"},
        {2, "date of NULL",
         [](const FieldsC& f) { return std::to_string(Tablora::GetDateTimeValue(f, u"NUM").GetValue()); },
         "0"},
        {1, "bool of 'maybe'",
         [](const FieldsC& f) { return std::to_string(Tablora::GetBoolValue(f, u"NAME")); }, "0"},
        {1, "int of NUMERIC 12.7",
         [](const FieldsC& f) { return std::to_string(Tablora::GetIntValue(f, u"NUM")); }, "13"},
        {1, "string of NUMERIC 12.7",
         [](const FieldsC& f) { return Text(Tablora::GetStringValue(f, u"NUM")); }, "13"},
        {1, "int64 of '  -42abc'",
         [](const FieldsC& f) { return std::to_string(Tablora::GetInt64Value(f, u"W")); }, "-42"},
        {2, "int64 of 'x1'", [](const FieldsC& f) { return std::to_string(Tablora::GetInt64Value(f, u"W")); },
         "0"},
        {2, "int64 of NULL",
         [](const FieldsC& f) { return std::to_string(Tablora::GetInt64Value(f, u"NUM")); }, "0"},
        {2, "BLOB of NULL",
         [](const FieldsC& f) {
             // Starts with one byte, so a length of 0 afterwards shows that NULL clears what the
             // target held.
             Tablora::StringA bytes("x");
             Tablora::GetBlobValue(f, u"DATA", bytes);
             return std::to_string(bytes.Length());
         },
         "0"},
        {2, "BLOB of NULL into a buffer",
         [&](const FieldsC& f) { return std::to_string(Tablora::GetBlobValue(f, u"DATA", buffer, 10)); },
         "0"},
        {1, "25-byte BLOB into 10 bytes",
         [&](const FieldsC& f) { return std::to_string(Tablora::GetBlobValue(f, u"DATA", buffer, 10)); },
         "10"},
        {1, "25-byte BLOB as an array",
         [](const FieldsC& f) {
             vosk::ArrayT<unsigned char> bytes;
             Tablora::GetBlobValue(f, u"DATA", bytes);
             return std::to_string(bytes.Count());
         },
         "25"},
    };
    for (const Case& c : cases) {
        // The position is set before GetFields, since the readers answer for the current row.
        rows->SetAbsolutePosition(c.row);
        EXPECT_EQ(c.read(rows->GetFields()), c.expected) << c.what;
    }
}

TEST_F(Fields, TypedWritersKeepEveryDigitAndWriteNullForNothing)
{
    const auto fields = rows->GetFields();
    struct Case
    {
        std::function<void()> write;
        const char* expected; // the text W reads as afterwards; "NULL" for NULL
    };
    // 5000000000 does not fit in 32 bits; cut to that width it would come out as 705032704. A null
    // string, a null pointer and a valid pointer with length 0 are all stored as NULL, not as
    // empty content.
    const Case cases[] = {
        {[&] { Tablora::SetValue(fields, u"W", 5000000000LL); }, "5000000000"},
        {[&] { Tablora::SetValue(fields, u"W", -5000000000LL); }, "-5000000000"},
        {[&] { Tablora::SetValue(fields, u"W", 5000000000L); }, "5000000000"},
        {[&] { Tablora::SetValue(fields, u"W", String()); }, "NULL"},
        {[&] { fields->SetBlobValue(u"W", nullptr, 0); }, "NULL"},
        {[&] { fields->SetBlobValue(u"W", "ab", 0); }, "NULL"},
    };
    for (const Case& c : cases) {
        // Known text goes in before each case, so a writer that did nothing would read back as
        // "before" rather than pass on the result of the case above it.
        Tablora::SetValue(fields, u"W", String(u"before"));
        c.write();
        EXPECT_EQ(fields->FieldIsNull(u"W") ? std::string("NULL")
                                            : Text(Tablora::GetStringValue(fields, u"W")),
                  c.expected);
    }
    // The last case left W as NULL. Update sends that to the table, and the query confirms it from
    // outside the record set.
    rows->Update();
    EXPECT_EQ(Column(connection, u"SELECT count(*) FROM V WHERE ID = 1 AND W IS NULL"),
              (std::vector<int>{1}));

    // Oracle has no boolean: true goes as the integer 1; elsewhere as a bool.
    Tablora::SetValue(fields, u"W", true);
    Tablora::IFields::Value value;
    fields->GetValue(u"W", value);
    EXPECT_EQ(value.GetCategory(), ZEPT::vcBool);
    KelmarTest::ScriptedDatabase oracle;
    const auto other = Tablora::DBConnection::Create(false);
    other->Open(String(KelmarTest::ScriptedDatabase::ConnectionString(u"OraOLEDB.Oracle").c_str()));
    ASSERT_EQ(other->GetDriverType(), Tablora::dtORACLE);
    // The connection can be exchanged on the DBRecordset, not through the IRecordset pointer. The
    // fields object obtained earlier stays in use, so the write below shows that the dialect is
    // looked up at the time of writing.
    const Holdwell::CoPtr<Tablora::DBRecordset> recordset(rows);
    recordset->SetConnection_(Holdwell::CoPtrC<Tablora::IConnection>(other));
    Tablora::SetValue(fields, u"W", true);
    Tablora::IFields::Value written;
    fields->GetValue(u"W", written);
    EXPECT_EQ(written.GetCategory(), ZEPT::vcInteger);
    EXPECT_EQ(Tablora::GetIntValue(fields, u"W"), 1);
    // Drops the two pending writes of true, which were made only to look at the stored category.
    rows->CancelUpdate();
    // The scripted database goes with this test; its connection must go first.
    recordset->SetConnection_(Holdwell::CoPtrC<Tablora::IConnection>(connection));
}

TEST_F(Fields, ColumnsAreFoundByPositionOrByNameIgnoringCase)
{
    const auto fields = rows->GetFields();
    // Begins at neither a right answer nor the value for a miss, so both outcomes show that index
    // was written.
    int index = 7;
    EXPECT_TRUE(rows->FindField(u"name", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(fields->FindField(u"missing", index));
    // A miss sets the index to -1 and does not leave the earlier 1 standing.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Text(fields->GetFieldName(u"nUm")), "NUM");
    EXPECT_EQ(fields->GetFieldDataType(2), adNumeric);

    const Holdwell::CoPtrC<ZEPT::IProperties> row(rows);
    // Starts as 7 so that the check for null proves a missing property clears the value.
    Tablora::IFields::Value value(7);
    EXPECT_FALSE(row->GetProperty(u"missing", value));
    EXPECT_TRUE(value.IsNull());
    EXPECT_TRUE(row->GetProperty(u"id", value));
    EXPECT_EQ(ZEPT::GetIntProperty(row, u"ID", 0), 1);
    std::string names;
    for (auto it = row->PropertiesBegin(); !it.AtEnd(); it.Next())
        names += Text(it.c_At().first) + ";";
    EXPECT_EQ(names, "ID;NAME;NUM;DATA;W;");
    EXPECT_EQ(row->PropertyCount(), 5);

    EXPECT_EQ(KelmarTest::RaisedText([&] { fields->GetFieldName(-1); }),
              "Could not find field with index -1");
    // With five columns the valid positions are 0 to 4, so the count itself is the first one past
    // the end.
    EXPECT_EQ(KelmarTest::RaisedText([&] { fields->GetFieldName(fields->GetCount()); }),
              "Could not find field with index 5");
    EXPECT_EQ(KelmarTest::RaisedText([&] { Tablora::GetIntValue(fields, u"X"); }),
              "Could not find field with name 'X'");
    // NAME is a text column and is refused for its type, although no buffer is given and nothing
    // would be copied.
    EXPECT_EQ(KelmarTest::RaisedText([&] { Tablora::GetBlobValue(fields, u"NAME", nullptr, 0); }),
              "The field 'NAME' does not contain BLOB");
    // A FieldSpec made from a position has no name, and asking for one trips its own assertion.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([] { Tablora::FieldSpec(3).GetName(); })),
              "m_Type == fstName");
}

// A name is found ignoring case also where it is not ASCII alone: a letter beyond
// ASCII folds (the Kelvin sign to "k"), and a name that differs in an ASCII letter
// is another name whatever follows.
TEST_F(Fields, NamesBeyondAsciiAreFoundIgnoringCase)
{
    // Three columns: one that a non-ASCII letter can match, one that starts with a non-ASCII
    // letter and one that ends with one.
    Run(connection, u"CREATE TABLE U (K INTEGER, \"\u00C4RA\" TEXT, \"AB\u00D6\" TEXT)");
    const Holdwell::CoPtr<Tablora::IRecordset> columns =
        connection->OpenRecordset(String(u"SELECT * FROM U"), adOpenStatic, adLockReadOnly, adUseClient);
    // The hits differ from the column names at most in case. The misses change one ASCII letter,
    // add a letter, drop the last letter or are empty, so neither a prefix nor a longer name may
    // match.
    const struct
    {
        const char16_t* name;
        int index;
    } cases[] = {{u"k", 0},        {u"\u212A", 0},    {u"\u00E4ra", 1},   {u"\u00C4RA", 1}, {u"\u00E4rb", -1},
                 {u"ab\u00F6", 2}, {u"ac\u00F6", -1}, {u"AB\u00D6X", -1}, {u"", -1},        {u"\u00C4R", -1}};
    for (const auto& c : cases) {
        int index = 7;
        EXPECT_EQ(columns->FindField(c.name, index), c.index >= 0) << Text(c.name);
        EXPECT_EQ(index, c.index) << Text(c.name);
    }
}

// A row of many columns finds each by its name in any case, and of two columns whose
// names agree ignoring case the first; names that agree only in their hash's start
// or differ in length are other names.
TEST_F(Fields, AWideRowFindsEveryColumnAndOfAgreeingNamesTheFirst)
{
    // The first forty columns are C0 to C39, at the positions their numbers give.
    String select(u"SELECT ");
    for (int i = 0; i < 40; ++i)
        select += String(u"ID AS C") + String(std::to_string(i).c_str()) + u", ";
    // These land at positions 40 to 43. The names at 40 and 41 agree ignoring case, c7 at 42
    // repeats C7 at position 7, and k at 43 is there for the Kelvin sign.
    select += u"NAME AS \"\u00C4x\", W AS \"\u00E4X\", ID AS c7, NAME AS k FROM V";
    const Holdwell::CoPtr<Tablora::IRecordset> wide =
        connection->OpenRecordset(select, adOpenStatic, adLockReadOnly, adUseClient);
    for (int i = 0; i < 40; ++i) {
        int index = -1;
        // Asked for in lower case while the aliases are upper case, so every lookup has to fold.
        // For i = 7 the name also matches the column at 42, and the earlier position 7 must win.
        const String name = String(u"c") + String(std::to_string(i).c_str());
        EXPECT_TRUE(wide->FindField(name, index)) << Text(name);
        EXPECT_EQ(index, i) << Text(name);
    }
    // Either spelling of the doubled name gives 40, never 41. C40 is one past the numbered
    // columns, and C and C07 differ in length from the names they resemble.
    const struct
    {
        const char16_t* name;
        int index;
    } cases[] = {{u"\u00E4x", 40}, {u"\u00C4X", 40}, {u"C7", 7},   {u"\u212A", 43},
                 {u"C40", -1},     {u"C", -1},       {u"C07", -1}, {u"\u00E4", -1}};
    for (const auto& c : cases) {
        int index = 7;
        EXPECT_EQ(wide->FindField(c.name, index), c.index >= 0) << Text(c.name);
        EXPECT_EQ(index, c.index) << Text(c.name);
    }
}

// The names a record set found its columns by go when it is opened again on other
// columns.
// The positions of a list of names are kept by the list, and found again once the
// record set is opened again.
TEST_F(Fields, ARecordSetOpenedAgainFindsItsNewColumnsByName)
{
    int index = -1;
    // Looks a name up before the record set is opened again, so that there are earlier positions
    // which could wrongly be used later.
    ASSERT_TRUE(rows->FindField(u"w", index));
    EXPECT_EQ(index, 4);
    // Static, so each call passes the same array, which lets the second call meet the positions
    // kept from the first.
    static constexpr const char16_t* kListed[] = {u"W", u"id", u"NAME", u"DATA"};
    // FindFields is called on DBFields itself. The pointer is used again after the record set is
    // reopened, so it relies on Open keeping the same fields object.
    const auto* row = dynamic_cast<const Tablora::DBFields*>(rows->GetFields_());
    ASSERT_NE(row, nullptr);
    const auto positions = [row] {
        // Filled with -2 because -1 is the answer for a missing name; an entry that was never
        // written would therefore stand out.
        std::vector<int> at(std::size(kListed), -2);
        row->FindFields(kListed, at.size(), at.data());
        return at;
    };
    std::vector<int> byName;
    for (const char16_t* name : kListed) {
        rows->FindField(name, index);
        byName.push_back(index);
    }
    EXPECT_EQ(positions(), byName);
    EXPECT_EQ(positions(), byName); // kept
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    // The new statement swaps and drops columns: W moves from 4 to 0, ID from 0 to 1, and NAME and
    // DATA are gone. Any position left over from before would give a wrong answer for all four
    // names.
    command->SetTemplateCommandText(u"SELECT W, ID FROM V ORDER BY ID");
    rows->Open(Holdwell::CoPtr<Tablora::ICommand>(command), adOpenStatic, adLockReadOnly);
    const struct
    {
        const char16_t* name;
        int index;
    } cases[] = {{u"W", 0}, {u"id", 1}, {u"NAME", -1}, {u"DATA", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(rows->FindField(c.name, index), c.index >= 0) << Text(c.name);
        EXPECT_EQ(index, c.index) << Text(c.name);
    }
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(Tablora::GetIntValue(FieldsC(rows->GetFields()), u"ID"), 1);
}

// A typed read in place answers for a value of its own type what the general read
// (GetValue, then ZEPT's conversion) gives, reads no value for NULL, and leaves every
// other value to the general read; the value is the current row's.
TEST_F(Fields, TypedReadsInPlaceAgreeWithTheGeneralRead)
{
    using Peeked = Tablora::DBFields::Peeked;
    Run(connection, u"CREATE TABLE P (I INTEGER, T TEXT, N NUMERIC, B BLOB, D DATETIME, R REAL)");
    // The first row has a fitting value in each column, the second has NULL throughout, and the
    // third has edge values: an empty text, an empty blob and a text in the date column.
    Run(connection, u"INSERT INTO P VALUES (7, 'seven', 6.5, x'00FF10', '2024-03-01 10:20:30', 2.5), "
                    u"(NULL, NULL, NULL, NULL, NULL, NULL), (-1, '', 99, x'', 'no date', 0)");
    const Holdwell::CoPtr<Tablora::IRecordset> p =
        connection->OpenRecordset(String(u"SELECT * FROM P"), adOpenStatic, adLockReadOnly, adUseClient);
    const auto* row = dynamic_cast<const Tablora::DBFields*>(p->GetFields_());
    ASSERT_NE(row, nullptr);

    // What each read does with each column, row by row ("R" read, "-" none, "o" other),
    // in the order text, int, date, bytes.
    const char* const expected[3][6] = {{"oRoo", "Rooo", "oRoo", "oooR", "ooRo", "oooo"},
                                        {"----", "----", "----", "----", "----", "----"},
                                        {"oRoo", "Rooo", "oRoo", "oooR", "Rooo", "oooo"}};
    const auto mark = [](Peeked peeked) {
        return peeked == Peeked::kRead ? 'R' : peeked == Peeked::kNone ? '-' : 'o';
    };
    for (int r = 0; r < 3; ++r, p->MoveNext()) {
        for (int c = 0; c < 6; ++c) {
            Tablora::IFields::Value general;
            row->GetValue(c, general);
            // These starting values must survive any read that does not answer, and the
            // comparisons below rely on them. They differ from the defaults later given to the
            // general reads, so a fallback to a default cannot pass as a match.
            String text(u"unset");
            int number = -99;
            Chronel::DateTime date;
            const unsigned char* bytes = nullptr;
            int count = -1;
            const Peeked kinds[] = {row->PeekText(c, text), row->PeekInt(c, number),
                                    row->PeekDateTime(c, date), row->PeekBytes(c, bytes, count)};
            const std::string where = "row " + std::to_string(r) + ", column " + std::to_string(c);
            EXPECT_EQ(std::string({mark(kinds[0]), mark(kinds[1]), mark(kinds[2]), mark(kinds[3])}),
                      expected[r][c])
                << where;
            // The reads must agree on NULL with one another and with the general value: kNone from
            // each when it is null, and from none of them otherwise.
            for (const Peeked kind : kinds)
                EXPECT_EQ(kind == Peeked::kNone, general.IsNull()) << where;
            // Given a text, the text read is the same, and where the column holds that
            // very text it is the given string itself, shared.
            const String known(u"seven");
            String same(u"unset");
            EXPECT_EQ(kinds[0], row->PeekKnownText(c, same, known)) << where;
            EXPECT_EQ(Text(text), Text(same)) << where;
            // Compares addresses, not characters. Only row 0, column 1 holds 'seven', so there the
            // result must share the buffer of known, and everywhere else it must not.
            EXPECT_EQ(r == 0 && c == 1, same.c_str() == known.c_str()) << where;
            const Holdwell::CoPtrC<ZEPT::IProperties> view(p);
            const String name = row->GetFieldName(c);
            EXPECT_EQ(Text(text), kinds[0] == Peeked::kRead ? Text(ZEPT::GetStringProperty(view, name, u"?"))
                                                            : std::string("unset"))
                << where;
            // The expected integer is taken from the general read and not written out, so a
            // NUMERIC such as 6.5 has to be rounded the same way by both.
            EXPECT_EQ(number, kinds[1] == Peeked::kRead ? ZEPT::GetIntProperty(view, name, -5) : -99)
                << where;
            // An untouched date equals a default one, so for dates it is the mark checked above
            // that tells a read from no read.
            EXPECT_EQ(date.GetValue(),
                      kinds[2] == Peeked::kRead
                          ? ZEPT::GetDateTimeProperty(view, name, Chronel::DateTime()).GetValue()
                          : Chronel::DateTime().GetValue())
                << where;
            if (kinds[3] == Peeked::kRead) {
                // Holds the general read's bytes while they are compared with the ones the
                // in-place read points at.
                ZEPT::ByteArray held;
                ZEPT::Convert(held, general);
                EXPECT_EQ(count, held.Count()) << where;
                // The blob of row 2 is empty. With a count of 0 the pointers need not be usable,
                // so memcmp is not called.
                EXPECT_TRUE(count == 0 || std::memcmp(bytes, held.GetData(), count) == 0) << where;
            }
        }
    }
}

// Integers of either width read as text give the digits the generic value gives.
TEST_F(Fields, IntegersReadAsTextAreWhatTheGenericValueWrites)
{
    Run(connection, u"CREATE TABLE I (N INTEGER)");
    // Apart from two small numbers these are the limits: the greatest and least 32-bit integers,
    // the first value above them, and the two ends of the 64-bit range.
    const char* const numbers[] = {
        "0", "-5", "2147483647", "-2147483648", "2147483648", "-9223372036854775808", "9223372036854775807"};
    for (const char* number : numbers)
        Run(connection, (String(u"INSERT INTO I VALUES (") + String(number) + u")").c_str());
    // Ordering by rowid returns the rows as they were inserted, which lets the loop below pair
    // each row with its number on a forward-only cursor.
    const Holdwell::CoPtr<Tablora::IRecordset> read = connection->OpenRecordset(
        String(u"SELECT N FROM I ORDER BY rowid"), adOpenForwardOnly, adLockReadOnly, adUseClient);
    for (const char* number : numbers) {
        ASSERT_FALSE(read->GetEOF()) << number;
        const FieldsC fields(read->GetFields());
        Tablora::IFields::Value value;
        fields->GetValue(0, value);
        String generic;
        ZEPT::Convert(generic, value);
        // Begins with one character, so a function that replaced the text instead of adding to it
        // would lose the x.
        std::u16string appended(u"x");
        Tablora::AppendStringValue(fields, 0, appended);
        EXPECT_EQ(Text(Tablora::GetStringValue(fields, 0)), number);
        EXPECT_EQ(Text(generic), number);
        EXPECT_EQ(Text(String(appended.c_str())), std::string("x") + number);
        read->MoveNext();
    }
}

// Appended, every column's text is what GetStringValue gives: text, NULL, NUMERIC, BLOB.
TEST_F(Fields, AppendedTextIsTheStringValue)
{
    // Row 1 covers the values and row 2 the NULLs, for which nothing is added and the x stays
    // alone.
    for (const int row : {1, 2}) {
        rows->SetAbsolutePosition(row);
        const FieldsC fields(rows->GetFields());
        for (const char16_t* column : {u"ID", u"NAME", u"NUM", u"DATA", u"W"}) {
            std::u16string appended(u"x");
            Tablora::AppendStringValue(fields, column, appended);
            EXPECT_EQ(String(appended.c_str()), String(u"x") + Tablora::GetStringValue(fields, column))
                << row << Text(String(column));
        }
    }
}
