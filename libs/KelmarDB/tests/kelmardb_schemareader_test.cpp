// The table-description reader: what a description makes of the three maps and the
// extra text, the typed tables' callback, and the faults that end a reading.
#include "kelmardb_schematesting.h"

#include <Lexmoor_Reader.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDB_SqlScriptGen;
using KelmarDBTest::Read;
using KelmarDBTest::Table;
using KelmarDBTest::TableText;
using KelmarTest::RaisedText;

// Gives a typed table one standard column, key and index, as the generator does.
struct InitTable
{
    void Init(TableType type, const ColumnHashListPtr& columns, const PrimaryKeyArrayPtr& keys,
              const IndexArrayPtr& indexes)
    {
        calls.push_back(static_cast<int>(type));
        columns->AddTail(Column::Text(u"STD", 1));
        keys->Add(u"STD");
        const IndexPtr index = Index::Create(u"STD_TABLE", true);
        index->AddColumn(u"STD", IndexColumn::Direction::Both);
        indexes->Add(index);
    }
    std::vector<int> calls;
};

struct BoundReader
{
    BoundReader() { reader.GetInitTableCallback().Bind<InitTable, &InitTable::Init>(&init); }
    XMLReader_DBSchema reader;
    InitTable init;
};

// One element lists several tables: each column object is shared by them, each key
// and index belongs to each, but every table gets index objects of its own.
TEST(SchemaReader, ATableElementDescribesEveryTableItNames)
{
    XMLReader_DBSchema reader;
    Read(reader, "<Tables><Table Name=' A  B '>"
                 "<Column Name='C' Type='Integer' Default='-12' NotNull='yes'/><Column Name='D'/>"
                 "<PrimaryKeys><PrimaryKey Name='C'/><PrimaryKey Name='D'/></PrimaryKeys>"
                 "<Indexes><Index Unique='1'><Column Name='D' Direction='Reverse'/><Column Name='C'/></Index>"
                 "</Indexes></Table></Tables>");
    const TableText expected{"C:Integer='-12'! D:Text", "C D", "u D/Reverse,C"};
    EXPECT_EQ(expected, Table(reader, u"A"));
    EXPECT_EQ(expected, Table(reader, u"B"));
    EXPECT_EQ(2, reader.GetTableColumns().GetCount());

    const ColumnHashListPtr a = reader.GetTableColumns().Get(u"A");
    const ColumnHashListPtr b = reader.GetTableColumns().Get(u"B");
    EXPECT_EQ(a->GetFirst().cref_At().Get(), b->GetFirst().cref_At().Get());
    const IndexPtr indexA = (*reader.GetIndexes().Get(u"A"))[0];
    const IndexPtr indexB = (*reader.GetIndexes().Get(u"B"))[0];
    EXPECT_NE(indexA.Get(), indexB.Get());
    EXPECT_EQ(u"A", KelmarTest::Wide(indexA->GetTableName()));
    EXPECT_EQ(u"B", KelmarTest::Wide(indexB->GetTableName()));
}

// Element and attribute names in any case; values with case. A Type that is one of
// the three type names calls the callback once per new table; another spelling makes
// a plain table. A table named again is not initialised again, and its later content
// is added. Without a callback a typed table is a plain one.
TEST(SchemaReader, TypedTablesAndTheCallback)
{
    BoundReader bound;
    Read(bound.reader,
         "<tables><TABLE name='T' type='Document'><column NAME='X' TYPE='Date'/></TABLE>"
         "<Table Name='G' Type='General'/><Table Name='P' Type='document'><Column Name='Y'/></Table>"
         "<Table Name='T' Type='History'><Column Name='Z' Type='text'/>"
         "<Indexes><Index><Column Name='Z'/></Index></Indexes></Table></tables>");
    EXPECT_EQ((std::vector<int>{1, 0}), bound.init.calls);
    EXPECT_EQ((TableText{"STD:Text:1 X:Date Z:Text", "STD", "u STD/Both | Z"}), Table(bound.reader, u"T"));
    EXPECT_EQ((TableText{"STD:Text:1", "STD", "u STD/Both"}), Table(bound.reader, u"G"));
    EXPECT_EQ((TableText{"Y:Text", "-", "-"}), Table(bound.reader, u"P"));

    XMLReader_DBSchema unbound;
    Read(unbound, "<Tables><Table Name='T' Type='Document'><Column Name='X'/></Table></Tables>");
    EXPECT_EQ((TableText{"X:Text", "-", "-"}), Table(unbound, u"T"));
}

// How the values of column and index attributes read.
TEST(SchemaReader, AttributeValues)
{
    const struct Case
    {
        const char* attributes;
        const char* column;
    } cases[] = {
        {"", "C:Text"},
        {"Type='Binary'", "C:Binary"},
        {"Type='Long' Default='0'", "C:Long='0'"},
        {"Type='Boolean' Default='true'", "C:Boolean='true'"},
        {"Type='Boolean' Default='0'", "C:Boolean='0'"},
        {"Type='TEXT'", "C:Text"},
        {"Type='Memo'", "C:Text"},
        {"NotNull='no'", "C:Text!"},
        {"NotNull=''", "C:Text"},
        {"Size=' 0x20zz'", "C:Text:32"},
        {"Size=' 0x20abc'", "C:Text:133820"}, // "abc" are hexadecimal digits
        {"Size='12 chars'", "C:Text:12"},
        {"Size='010'", "C:Text:8"},
        {"Size='-5'", "C:Text:-5"},
        {"Size='0x'", "C:Text"},
        {"Size='many'", "C:Text"},
        {"Default='O&apos;Brien'", "C:Text='O'Brien'"},
        {"Default=''", "C:Text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        XMLReader_DBSchema reader;
        Read(reader,
             std::string("<Tables><Table Name='T'><Column Name='C' ") + c.attributes + "/></Table></Tables>");
        EXPECT_EQ(c.column, Table(reader, u"T").columns);
    }

    XMLReader_DBSchema reader;
    Read(reader, "<Tables><Table Name='T'><Indexes><Index Unique='no'><Column Name='A' Direction='both'/>"
                 "<Column Name='B' Direction='Both'/><Column Name='C' Direction='Sideways'/></Index>"
                 "<Index Unique=''><Column Name='A'/></Index><Index/></Indexes></Table></Tables>");
    EXPECT_EQ("u A,B/Both,C | A | ", Table(reader, u"T").indexes);
}

// Text right inside ExtraData, wherever it stands, is collected and trimmed of blanks
// and line breaks; text of its children and of other elements is not. Elements
// outside the vocabulary are ignored at any depth, attributes and all.
TEST(SchemaReader, ExtraDataAndUnknownElements)
{
    XMLReader_DBSchema reader;
    Read(reader, "<Root Any='x'><Note>skip</Note><Tables><Table Name='T'><Comment Lang='en'>c</Comment>"
                 "<Column Name='A'/><Deep><Deeper Column='x'/></Deep></Table></Tables>"
                 "<Wrapper><ExtraData>\r\n  first\tline <Child>not this</Child> and more \n\r</ExtraData>"
                 "</Wrapper></Root>");
    EXPECT_EQ((TableText{"A:Text", "-", "-"}), Table(reader, u"T"));
    EXPECT_EQ(u"first\tline  and more", KelmarTest::Wide(reader.GetExtraData()));
}

// The first fault ends the reading with a clear error; what was read before it stays.
TEST(SchemaReader, FaultsEndTheReading)
{
    const std::string tables = "<Tables><Table Name='T'>";
    const std::string end = "</Table></Tables>";
    const struct Case
    {
        std::string xml;
        const char* error;
    } cases[] = {
        {tables + "<PrimaryKey Name='A'/>" + end,
         "'PrimaryKey' element must have parent element of type 'PrimaryKeys'."},
        {tables + "<Index/>" + end, "'Index' element must have parent element of type 'Indexes'."},
        {tables + "<X><Column Name='A'/></X>" + end,
         "'Column' element must have parent element of type 'Index'."},
        {"<Tables><X><Table Name='T'/></X></Tables>",
         "'Table' element must have parent element of type 'Tables'."},
        {"<X><PrimaryKeys/></X>", "'PrimaryKeys' element must have parent element of type 'Table'."},
        {"<X><Indexes/></X>", "'Indexes' element must have parent element of type 'Table'."},
        {"<Table Name='T'/>", "Element 'Table' is not valid as root element."},
        {tables + "<Column Name='A' Foo='x'/>" + end,
         "Unexpected attribute: 'Foo' in element: 'Column'\r\nAttribute value: 'x'"},
        {"<Tables><Table Name='T' Unique='1'/></Tables>",
         "Unexpected attribute: 'Unique' in element: 'Table'\r\nAttribute value: '1'"},
        {tables + "<Indexes><Index><Column Name='A' Size='3'/></Index></Indexes>" + end,
         "Unexpected attribute: 'Size' in element: 'Column'\r\nAttribute value: '3'"},
        {"<Tables><Table/></Tables>", "Attribute 'name' of element 'Table' may not have value ''."},
        {"<Tables><Table Name='  '/></Tables>",
         "Attribute 'name' of element 'Table' may not have value '  '."},
        {tables + "<Column Type='Date'/>" + end,
         "Attribute 'Name' of element 'Column' may not have value ''."},
        {tables + "<PrimaryKeys><PrimaryKey/></PrimaryKeys>" + end,
         "Attribute 'Name' of element 'PrimaryKey' may not have value ''."},
        {tables + "<Indexes><Index><Column Name=''/></Index></Indexes>" + end,
         "Attribute 'Name' of element 'Column' may not have value ''."},
        {tables + "<Column Name='A'>", "Premature end of data in tag Column"},
        // Names and defaults end up in SQL text.
        {"<Tables><Table Name='T; DROP'/></Tables>",
         "Attribute 'Name' of element 'Table' may not have value 'T; DROP'."},
        {"<Tables><Table Name='T;DROP'/></Tables>",
         "Attribute 'Name' of element 'Table' may not have value 'T;DROP'."},
        {tables + "<Column Name='A--B'/>" + end,
         "Attribute 'Name' of element 'Column' may not have value 'A--B'."},
        {tables + "<PrimaryKeys><PrimaryKey Name='K&quot;'/></PrimaryKeys>" + end,
         "Attribute 'Name' of element 'PrimaryKey' may not have value 'K\"'."},
        {tables + "<Indexes><Index><Column Name='A]'/></Index></Indexes>" + end,
         "Attribute 'Name' of element 'Column' may not have value 'A]'."},
        {tables + "<Column Name='A' Type='Integer' Default='0); DROP TABLE USERS; --'/>" + end,
         "Attribute 'Default' of element 'Column' may not have value '0); DROP TABLE USERS; --'."},
        {tables + "<Column Name='A' Type='Long' Default='1 '/>" + end,
         "Attribute 'Default' of element 'Column' may not have value '1 '."},
        {tables + "<Column Name='A' Type='Integer' Default='-'/>" + end,
         "Attribute 'Default' of element 'Column' may not have value '-'."},
        {tables + "<Column Name='A' Type='Boolean' Default='yes'/>" + end,
         "Attribute 'Default' of element 'Column' may not have value 'yes'."},
        {tables + "<Column Name='A' Type='Date' Default='2000-01-01'/>" + end,
         "Attribute 'Default' of element 'Column' may not have value '2000-01-01'."},
        {tables + "<Column Name='A' Type='Binary' Default='0'/>" + end,
         "Attribute 'Default' of element 'Column' may not have value '0'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        XMLReader_DBSchema reader;
        EXPECT_EQ(c.error, RaisedText([&] { Read(reader, c.xml); }).substr(0, std::string(c.error).size()));
    }

    XMLReader_DBSchema reader;
    const auto info = KelmarTest::Raised([&] {
        Read(reader, "<Tables>\n<Table Name='T'><Column Name='A'/>\n  <Column Name='B' Type='Integer' "
                     "Default='x'/></Table></Tables>");
    });
    const auto* at = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get());
    ASSERT_TRUE(at);
    EXPECT_EQ(3, at->GetLine());
    EXPECT_GT(at->GetPos(), 0);
    EXPECT_EQ((TableText{"A:Text", "-", "-"}), Table(reader, u"T"));
}

} // namespace
