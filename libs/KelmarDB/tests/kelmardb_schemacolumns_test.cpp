// Columns, index columns and indexes: what each writes, how an index keeps its
// columns, and the preconditions.
#include "kelmardb_schematesting.h"

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarDB_SqlScriptGen;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using Direction = IndexColumn::Direction;

// What `write` writes, without the declaration the stream puts before the first element.
std::string Written(const std::function<void(const vosk::IXMLWriteStreamPtr&)>& write)
{
    // The XML stream handed to `write` is a temporary that is gone when its statement ends. The
    // memory stream is held separately, so its text can still be read afterwards.
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    write(vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory)));
    const std::string text = KelmarDBTest::Ascii(memory->GetString());
    const std::string declaration = "<?xml version=\"1.0\"?>\r\n";
    // Text that does not begin with the declaration comes back as it is. An index without columns
    // writes nothing, so its empty string passes through here unchanged.
    return text.compare(0, declaration.size(), declaration) == 0 ? text.substr(declaration.size()) : text;
}

std::string Written(const ColumnPtr& column)
{
    return Written([&](const vosk::IXMLWriteStreamPtr& xml) { column->WriteToXML(xml); });
}

std::string Written(const IndexPtr& index)
{
    return Written([&](const vosk::IXMLWriteStreamPtr& xml) { index->WriteToXML(xml); });
}

ColumnPtr NotNull(ColumnPtr column)
{
    // The column passed in is itself changed and handed back, which lets a test wrap a factory
    // call inside a table of cases.
    column->SetNullable(false);
    return column;
}

ColumnPtr WithDefault(ColumnPtr column, const char16_t* text)
{
    // The default is set as text whatever the column's type, so a case can give one to a Text
    // column, whose factory takes only a name and a size.
    column->SetDefaultValue(text);
    return column;
}

TEST(SchemaColumns, ColumnsWriteTheirDefinition)
{
    // The first two cases show that -1 for an Integer means no default, while 0 is a real one and
    // is written. A Text size of 0 or below writes no Size. The attributes come in a fixed order:
    // Name, Type, Size, Default, NotNull.
    const struct Case
    {
        ColumnPtr column;
        const char* written;
    } cases[] = {
        {Column::Integer(u"A", -1), "<Column Name=\"A\" Type=\"Integer\"/>"},
        {Column::Integer(u"A"), "<Column Name=\"A\" Type=\"Integer\"/>"},
        {Column::Integer(u"A", 0), "<Column Name=\"A\" Type=\"Integer\" Default=\"0\"/>"},
        {Column::Long(u"A", -20), "<Column Name=\"A\" Type=\"Long\" Default=\"-20\"/>"},
        {Column::Boolean(u"A", false), "<Column Name=\"A\" Type=\"Boolean\" Default=\"false\"/>"},
        {Column::Boolean(u"A", true), "<Column Name=\"A\" Type=\"Boolean\" Default=\"true\"/>"},
        {Column::Binary(u"A"), "<Column Name=\"A\" Type=\"Binary\"/>"},
        {Column::Date(u"A"), "<Column Name=\"A\" Type=\"Date\"/>"},
        {Column::Text(u"A", 0), "<Column Name=\"A\" Type=\"Text\"/>"},
        {Column::Text(u"A", -3), "<Column Name=\"A\" Type=\"Text\"/>"},
        {Column::Text(u"A", 36), "<Column Name=\"A\" Type=\"Text\" Size=\"36\"/>"},
        {NotNull(Column::Date(u"A")), "<Column Name=\"A\" Type=\"Date\" NotNull=\"true\"/>"},
        {NotNull(WithDefault(Column::Text(u"A", 5), u" ")),
         "<Column Name=\"A\" Type=\"Text\" Size=\"5\" Default=\" \" NotNull=\"true\"/>"},
        // A size read for another type is kept and written again.
        {ColumnPtr(new Column(u"A", Column::ColumnType::Integer, 8)),
         "<Column Name=\"A\" Type=\"Integer\" Size=\"8\"/>"},
        {WithDefault(Column::Text(u"A", 9), u"O'Brien & <Co>"),
         "<Column Name=\"A\" Type=\"Text\" Size=\"9\" Default=\"O'Brien &amp; &lt;Co&gt;\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(c.written, Written(c.column));
    }
    // A new column allows nulls, which is why NotNull appears only in the cases that went through
    // the helper.
    EXPECT_TRUE(Column::Date(u"A")->IsNullable());
}

TEST(SchemaColumns, IndexesWriteTheirColumns)
{
    // Without columns not even the empty element is written, although the index is unique.
    EXPECT_EQ("", Written(Index::Create(u"T", true)));

    // Normal is the direction a reader assumes, so B is written without a Direction. The columns
    // keep the order in which they were added, whichever form of AddColumn took them.
    const IndexPtr index = Index::Create(u"T", true);
    index->AddColumn(u"A", Direction::Both);
    index->AddColumn(IndexColumn(u"B", Direction::Normal));
    index->AddColumn(u"C", Direction::Reverse);
    EXPECT_EQ("<Index Unique=\"true\">\r\n"
              "  <Column Name=\"A\" Direction=\"Both\"/>\r\n"
              "  <Column Name=\"B\"/>\r\n"
              "  <Column Name=\"C\" Direction=\"Reverse\"/>\r\n"
              "</Index>",
              Written(index));

    // A plain index leaves the Unique attribute out rather than writing it as false.
    const IndexPtr plain = Index::Create(u"T", false);
    plain->AddColumn(u"A", Direction::Normal);
    EXPECT_EQ("<Index>\r\n  <Column Name=\"A\"/>\r\n</Index>", Written(plain));
}

// An index keeps each column value once: the same name and direction again moves the
// column to the end; another direction or another case of the name is another column.
TEST(SchemaColumns, AnIndexKeepsEqualColumnsOnce)
{
    const IndexPtr index = Index::Create(u"T", false);
    index->AddColumn(u"A", Direction::Normal);
    index->AddColumn(u"B", Direction::Normal);
    index->AddColumn(u"A", Direction::Normal);
    EXPECT_EQ("B,A", KelmarDBTest::IndexText(*index));
    // A/Both and a are new values beside the A already there, so the two calls make four columns
    // out of B,A and move nothing.
    index->AddColumn(u"A", Direction::Both);
    index->AddColumn(u"a", Direction::Normal);
    EXPECT_EQ("B,A,A/Both,a", KelmarDBTest::IndexText(*index));
    EXPECT_EQ(4, index->GetColumnCount());

    EXPECT_TRUE(IndexColumn(u"A", Direction::Both).IsEqual(IndexColumn(u"A", Direction::Both)));
    EXPECT_FALSE(IndexColumn(u"A", Direction::Both).IsEqual(IndexColumn(u"A", Direction::Reverse)));
    EXPECT_FALSE(IndexColumn(u"A", Direction::Both).IsEqual(IndexColumn(u"a", Direction::Both)));
}

// A table's column list is keyed by name with case; a name present again moves the
// column first added to the end, and the new one is not taken.
TEST(SchemaColumns, ColumnListsAndNames)
{
    ColumnHashList columns;
    const ColumnPtr a = Column::Text(u"A", 10);
    columns.AddTail(a);
    columns.AddTail(Column::Integer(u"B"));
    columns.AddTail(Column::Date(u"a"));
    // The false result says that the new object was not taken, not that the list is unchanged. A
    // goes from the front to the end and still reads Text:10, where the refused column would have
    // read A:Binary.
    EXPECT_FALSE(columns.AddTail(Column::Binary(u"A")));
    EXPECT_EQ("B:Integer a:Date A:Text:10", KelmarDBTest::ColumnsText(columns));
    EXPECT_TRUE(columns.Contains(Textura::StringT<char16_t>(u"a")));

    // Only the sign of the result is relied on. For names that differ in case alone, the test asks
    // just that they are unequal, not which comes first.
    EXPECT_EQ(0, a->CompareName(u"A"));
    EXPECT_LT(a->CompareName(u"B"), 0);
    EXPECT_NE(0, a->CompareName(u"a"));
    EXPECT_GT(Column::Text(u"AB", 1)->CompareName(*a), 0);
    // The list above still holds this column under its old name, so the rename comes last, after
    // every use of the list.
    a->SetName(u"Z");
    EXPECT_EQ(u"Z", KelmarTest::Wide(a->GetName()));
}

// Tables on several threads may share one column: its count stays exact, and the
// column goes with the last reference.
TEST(SchemaColumns, ConcurrencySharedColumnsCountExactly)
{
    ColumnPtr column = Column::Text(u"A", 10);
    std::vector<std::thread> threads;
    // Each thread captures its own copy of the pointer, and each pass adds one reference through
    // the list and drops it when the list goes out of scope. That makes 4 x 10000 pairs of changes
    // on one count, enough for a lost update to show.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([column] {
            for (int i = 0; i < 10000; ++i) {
                ColumnHashList list;
                list.AddTail(column);
            }
        });
    // The count can be checked only after every thread has ended, because until then their copies
    // and lists still hold references.
    for (std::thread& thread : threads)
        thread.join();
    // With only `column` left the count is 1, so AddRef answers 2. The Release gives that extra
    // reference back, and the pointer still owns the column when the test ends.
    EXPECT_EQ(2, column->AddRef());
    EXPECT_EQ(1, column->Release());
}

TEST(SchemaColumns, EmptyNamesAreAssertions)
{
    // The text of the failed condition tells which check was hit: strTableName for creating an
    // index, strName for a column's name.
    EXPECT_EQ("!strName.IsEmpty()", AssertedCondition(RaisedText([] { IndexColumn(u"", Direction::Both); })));
    EXPECT_EQ("!strTableName.IsEmpty()", AssertedCondition(RaisedText([] { Index::Create(u"", true); })));
    EXPECT_EQ("!strName.IsEmpty()", AssertedCondition(RaisedText([] {
                  Index::Create(u"T", true)->AddColumn(u"", Direction::Normal);
              })));
    // SetName applies the rule too, so a column made with a valid name cannot be emptied later.
    EXPECT_EQ("!strName.IsEmpty()", AssertedCondition(RaisedText([] { Column::Date(u"A")->SetName(u""); })));
}

// An index answers its own identifier besides IUnknown, and nothing else.
TEST(SchemaColumns, AnIndexAnswersItself)
{
    const IndexPtr index = Index::Create(u"T", false);
    const Holdwell::CoPtr<IUnknown> unknown(index);
    EXPECT_EQ(index.Get(), Holdwell::CoPtr<Index>(unknown).Get());
    // The pointer starts out non-null so that the last check proves the failed call cleared it, as
    // COM requires.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, index->QueryInterface(uuidT<vosk::IXMLWriteStream>::uuid(), &other));
    EXPECT_EQ(nullptr, other);
}

// Each enumeration's text forms are the member names, matched with case.
TEST(SchemaColumns, EnumerationTexts)
{
    // A name's place in the array is the enumerator's value, from Binary at 0 to Text at 5.
    // Reordering the enumeration breaks this test even if the texts stay right.
    const char* const columnTypes[] = {"Binary", "Boolean", "Date", "Integer", "Long", "Text"};
    for (int i = 0; i < 6; ++i) {
        const auto type = static_cast<Column::ColumnType>(i);
        EXPECT_EQ(columnTypes[i], KelmarTest::Narrow(EnumToStringA(type)));
        Column::ColumnType back = Column::ColumnType::Binary;
        EXPECT_TRUE(StringWToEnum(EnumToStringW(type), back));
        EXPECT_EQ(type, back);
    }
    const char* const directions[] = {"Normal", "Reverse", "Both"};
    const char* const tableTypes[] = {"General", "Document", "History"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(directions[i], KelmarTest::Narrow(EnumToStringA(static_cast<Direction>(i))));
        EXPECT_EQ(tableTypes[i], KelmarTest::Narrow(EnumToStringA(static_cast<TableType>(i))));
        TableType type = TableType::General;
        EXPECT_TRUE(StringAToEnum(tableTypes[i], type));
        EXPECT_EQ(i, static_cast<int>(type));
    }
    // A text that matches no name must leave the target alone. Long is neither the first value nor
    // the one the texts resemble, so a changed target would show.
    Column::ColumnType type = Column::ColumnType::Long;
    EXPECT_FALSE(StringWToEnum(u"text", type));
    EXPECT_FALSE(StringAToEnum("Text ", type));
    EXPECT_EQ(Column::ColumnType::Long, type);
    // A value outside the enumeration gives an empty text instead of failing.
    EXPECT_EQ("", KelmarTest::Narrow(EnumToStringA(static_cast<Direction>(7))));
}

} // namespace
