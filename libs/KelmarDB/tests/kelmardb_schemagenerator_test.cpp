// The schema generator over a small pair of definition sets: which tables, columns,
// keys and indexes the definitions, the service tables and an extra-columns file
// make, read back from the written description.
#include "kelmardb_schematesting.h"

#include <kelmardb_schemagenerator.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/messagebox.h>
#include <vosk_SnapshotIterator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDB_SqlScriptGen;
using KelmarDBTest::Ascii;
using KelmarDBTest::TableText;
using String = Textura::StringT<char16_t>;

String Path(const std::string& path)
{
    return KelmarDBTest::Text(path);
}

KelmarDef::DefinitionSetPtr LoadSet(const std::string& name)
{
    // Each call fills a new set, so a test may change its definitions without affecting the next
    // test.
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromURL(Path(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + name), set);
    return set;
}

// The boxes shown while a test runs.
std::vector<std::string> g_boxes;

// The hook records the box and answers OK at once, so no test waits for a user. An entry reads
// caption|text|icon; only the icon bits of the style are kept, which makes the last part 48 for a
// missing extra-columns file.
int CaptureBox(void*, const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    g_boxes.push_back(Ascii(String(caption)) + "|" + Ascii(String(text)) + "|" +
                      std::to_string(style & platform::MB_ICONMASK));
    return platform::IDOK;
}

class SchemaGenerator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list is shared by the whole program, so boxes from an earlier test would otherwise
        // be counted here.
        g_boxes.clear();
        previous = platform::SetMessageBoxHook(&CaptureBox);
        definitions = LoadSet("schemagen_defs.xml");
        // The generator and the fixture point at the same set. A change made through `definitions`
        // before Generate therefore reaches the generator.
        generator.m_pDefinitionSet = definitions;
        generator.m_pStorageDefSet = LoadSet("schemagen_storage.xml");
        generator.m_strDefinitionSetName = u"deeds.xml";
    }
    // The hook is global too; the one found by SetUp is put back for whatever runs next.
    void TearDown() override { platform::SetMessageBoxHook(previous); }

    // Generates and reads the description back.
    void Generate()
    {
        // The text is kept for checks on how things are spelled, and a new reader parses it for
        // checks on what the tables hold. The reader must be new each time because it adds to
        // tables it already knows, so a second Generate would mix both results.
        written = Ascii(generator.GenerateXMLSchema());
        reader = std::make_unique<XMLReader_DBSchema>();
        KelmarDBTest::Read(*reader, written);
    }
    // Valid only after Generate, since the reader does not exist before it.
    TableText Table(const char16_t* name) { return KelmarDBTest::Table(*reader, name); }
    bool Has(const std::string& text) const { return written.find(text) != std::string::npos; }

    // SUMMARY's sources become NUM and a field whose tag the set does not know.
    void AddUnknownSourceField()
    {
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
        // It must run before Generate, which works from the definitions as they are then.
        Holdwell::CoPtr<KelmarDef::ISegment> segment;
        ASSERT_TRUE(definitions->FindSegment(u"Deed", segment));
        Holdwell::AutoPtr<KelmarDef::FieldDef> note;
        ASSERT_TRUE(segment->FindFieldDef(u"NOTE", note));
        for (auto dests = note->GetSqlDestsIterator(); !dests.AtEnd(); dests.Next())
            if (dests.c_At()->GetColumnName() == u"SUMMARY")
                dests.c_At()->SetSourceFields(
                    vosk::MakeSnapshotIterator(std::vector<String>{u"NUM", u"NOBODY"}));
    }

    KelmarDef::DefinitionSetPtr definitions;
    platform::MessageBoxHook previous = nullptr;
    DbXmlSchemaGenerator generator;
    std::string written;
    std::unique_ptr<XMLReader_DBSchema> reader;
};

// Each entry reads name:type:size, then ='default' if there is one and ! if nulls are refused.
// LOCKSESSIONID:Text:36=' ' is thus 36 wide, defaults to one blank and may be null.
const std::string kDefaultDocumentColumns =
    "DOCKEY:Text:50! DOCTITLE:Text:50=' ' DOCTYPE:Text:10=' ' DOCDEF:Text:50! CRDATE:Date! "
    "CREATORID:Text:36! CHDATE:Date! CHANGERID:Text:36! OWNERID:Text:36! LOCKSTATE:Integer='0' "
    "LOCKSESSIONID:Text:36=' ' BLOB:Binary! BLOBLEN:Integer! BLOBENCODING:Integer! BLOCKCOUNT:Integer "
    "MINBLOCKKEY:Text:50 MAXBLOCKKEY:Text:50 STATUS:Integer LOCKDATE:Date SYNC:Integer='1'!";
// Indexes are divided by a bar and their columns by a comma; u marks a unique index and a column
// without a suffix runs in the normal direction. DOCTITLE/Both,DOCKEY and DOCKEY,DOCTITLE/Both are
// two indexes, since the order of columns counts.
const std::string kDefaultDocumentIndexes = "u DOCKEY/Both | DOCTITLE/Both | DOCTITLE/Both,DOCKEY | "
                                            "DOCKEY,DOCTITLE/Both | CRDATE | CREATORID | CHDATE | CHANGERID";

// Every table the fixture makes, as one table of expectations.
TEST_F(SchemaGenerator, TheDefinitionsMakeTheseTables)
{
    AddUnknownSourceField();
    Generate();
    // Each expectation gives the columns, the key and the indexes, with - for a table that has
    // none.
    const struct
    {
        const char16_t* table;
        TableText expected;
    } cases[] = {
        // The default columns first, then the destinations': DOCTITLE is one of them already;
        // SUMMARY's source NOBODY has no tag, so it is 255 wide; NUM's eight make SHORTNOTE.
        {u"DOCS",
         {kDefaultDocumentColumns +
              " SUMMARY:Text:255 NUM:Text:255 NOBODY:Text:255 SHORTNOTE:Text:8 TITLE:Text:100",
          "DOCKEY", kDefaultDocumentIndexes}},
        {u"DEEDLIST", {"TITLE:Text:255 NUM:Integer", "-", "-"}},
        // "A = ? AND upper(B) = ?" gives A and B; the empty sort part is dropped.
        {u"KINDS", {"NAME:Text:50 SORTNO:Text:255 LABEL:Text:255 A:Text:255 B:Text:255", "-", "-"}},
        // "T.C = 1 AND kind=?" gives KIND alone.
        {u"REGS", {"ID:Text:50 NAME:Text:255 KIND:Text:255", "-", "-"}},
        // A service table that is a document table: the resource's columns, its index, the
        // default key.
        {u"OBJMODEL",
         {"BLOB:Binary BLOBENCODING:Text:1 BLOBLEN:Integer CRDATE:Date CHDATE:Date CREATORID:Text:50 "
          "DOCKEY:Text:50 DOCTITLE:Text:255 LOCKSESSIONID:Text:50 LOCKSTATE:Integer PATH:Text:255 "
          "USERID:Text:50",
          "DOCKEY", "USERID,PATH"}},
        {u"USERSESSIONS", {"ID:Text:36! USERID:Text:36! LASTUPDATE:Date! ADMINLOGON:Boolean", "ID", "ID"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Table(c.table)) << Ascii(String(c.table));

    // The set's name and the table types are looked for in the text, as a TableText compares only
    // columns, key and indexes.
    EXPECT_TRUE(Has("<DatabaseDefinition DefinitionSet=\"deeds.xml\">"));
    EXPECT_TRUE(Has("<Table Name=\"DOCS\" Type=\"Document\">"));
    EXPECT_TRUE(Has("<Table Name=\"DOCS_HIST\" Type=\"History\">"));
    EXPECT_TRUE(Has("<Table Name=\"OBJMODEL\" Type=\"Document\">"));
    // The first and last match being the same means DOCS is written once, although a document type
    // spells it Docs. The closing quote keeps DOCS_HIST from matching, and the check on the type
    // above has already ruled out that neither is found.
    EXPECT_EQ(written.find("<Table Name=\"DOCS\""), written.rfind("<Table Name=\"DOCS\""));
    // Only the main set's document types, each keeping its table's spelling.
    EXPECT_TRUE(Has("<DocumentTypes><Document Type=\"Copy\" Table=\"DOCS\"/><Document Type=\"Deed\" "
                    "Table=\"Docs\"/></DocumentTypes>") ||
                Has("<Document Type=\"Deed\" Table=\"Docs\"/>"));
    // The storage set's type must not be listed even though its table is written. The search minds
    // case, so the table name OBJMODEL does not trip it.
    EXPECT_FALSE(Has("ObjModel"));
    // "SELECT NAME FROM PLACES" names no table.column; the default tables stay unwritten;
    // no table without columns and no index without columns is written.
    for (const char* absent :
         {"PLACES", "DefaultDocumentTable", "DEFAULTDOCUMENTTABLE", "DEFAULTHISTORYTABLE", "<Index/>",
          "<Index Unique=\"true\"/>", "\"/>\n    </Table>"})
        EXPECT_FALSE(Has(absent)) << absent;
    EXPECT_EQ(written.find("<Table Name=\"DOCS_HIST\"") != std::string::npos, true);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SchemaGenerator, WithoutHistoryTablesNoHistoryTableOrTypeIsWritten)
{
    // History tables are on unless switched off: the test before this one gets DOCS_HIST without
    // setting the flag.
    generator.m_bGenerateHistoryTables = false;
    Generate();
    EXPECT_FALSE(Has("DOCS_HIST")) << written;
    EXPECT_FALSE(Has("History"));
    EXPECT_TRUE(Has("<Table Name=\"DOCS\" Type=\"Document\">"));
}

TEST_F(SchemaGenerator, TheFilterColumns)
{
    // A column is the plain name just before an equals sign, put in upper case. In upper(B) the
    // name inside the brackets counts, and f(a, b) gives only its last argument. A name with a
    // table prefix, such as T.C, is left out.
    const struct
    {
        const char16_t* filter;
        std::vector<std::string> names;
    } cases[] = {
        {u"A = ? AND upper(B) = ?", {"A", "B"}},
        {u"T.C = 1 AND kind=?", {"KIND"}},
        {u"  x=1", {"X"}},
        {u"no equals sign", {}},
        {u"", {}},
        {u"f(a, b) = 1", {"B"}},
        {u"=1", {}},
    };
    for (const auto& c : cases) {
        vosk::ArrayT<String> fields;
        // The array starts with an entry of its own to show that the call empties it first, even
        // when the filter yields nothing.
        fields.Add(u"left over");
        DbXmlSchemaGenerator::GetFiedlsFromFilter(fields, c.filter);
        std::vector<std::string> names;
        for (int i = 0; i < fields.Count(); ++i)
            names.push_back(Ascii(fields[i]));
        EXPECT_EQ(c.names, names) << Ascii(String(c.filter));
    }
}

// The extra-columns file, merged after everything else.
TEST_F(SchemaGenerator, TheExtraColumnsFileAddsReplacesAndKeepsIndexesApart)
{
    KelmarTest::TemporaryFolder folder("kelmardb-extra");
    const auto path = folder.Path("extra.xml");
    // The folder object lives until the test ends, so the file is still there when Generate reads
    // it.
    KelmarTest::WriteFile(path, R"(<Tables>
  <Table Name="DEEDLIST">
    <Column Name="EXTRA" Type="Long" Default="-3"/>
    <Column Name="TITLE" Type="Text" Size="20" Default="O'Brien"/>
    <PrimaryKeys><PrimaryKey Name="NUM"/><PrimaryKey Name="EXTRA"/></PrimaryKeys>
    <Indexes><Index><Column Name="NUM"/></Index><Index Unique="yes"><Column Name="NUM"/></Index>
      <Index><Column Name="NUM" Direction="Reverse"/></Index></Indexes>
  </Table>
  <Table Name="DOCS"><PrimaryKeys><PrimaryKey Name="DOCDEF"/><PrimaryKey Name="DOCKEY"/></PrimaryKeys></Table>
  <Table Name="NOTES" Type="Document"><Column Name="BODY" Type="Text"/></Table>
  <ExtraData>  kept as it is  </ExtraData>
</Tables>)");
    generator.m_strExtraColumnsFile = Path(path.string());
    Generate();
    // DEEDLIST starts as TITLE, NUM. EXTRA is added at the end, then the new TITLE replaces the
    // 255-wide one and goes behind it, which gives NUM, EXTRA, TITLE. The unique index on NUM has
    // the same columns as the plain one before it and is not kept beside it; the reversed one
    // differs and stays.
    EXPECT_EQ(
        (TableText{"NUM:Integer EXTRA:Long='-3' TITLE:Text:20='O'Brien'", "NUM EXTRA", "NUM | NUM/Reverse"}),
        Table(u"DEEDLIST"));
    // Being typed as Document, NOTES first gets the default columns, key and indexes, and its own
    // BODY follows them.
    EXPECT_EQ((TableText{kDefaultDocumentColumns + " BODY:Text", "DOCKEY", kDefaultDocumentIndexes}),
              Table(u"NOTES"));
    // The key comes out in the file's order, not with the default DOCKEY in front.
    EXPECT_EQ("DOCDEF DOCKEY", Table(u"DOCS").key);
    // The type given in the file decides which defaults the table gets, but it is not written out
    // again.
    EXPECT_TRUE(Has("<Table Name=\"NOTES\">"));
    EXPECT_TRUE(Has("<ExtraData>kept as it is</ExtraData>"));
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SchemaGenerator, AMissingOrBrokenExtraColumnsFileIsShownAndSkipped)
{
    KelmarTest::TemporaryFolder folder("kelmardb-extra");
    const std::string missing = folder.Path("missing.xml").string();
    generator.m_strExtraColumnsFile = Path(missing);
    Generate();
    // ASSERT stops the test here when no box was shown, before the first entry is read.
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ("Error!|File with extra columns definition: " + missing +
                  " doesn't exists\r\nExtra column information will be skipped.|48",
              g_boxes[0]);
    // Generation goes on without the file, and the table has just what the definitions give it.
    EXPECT_EQ("TITLE:Text:255 NUM:Integer", Table(u"DEEDLIST").columns);

    const auto broken = folder.Path("broken.xml");
    // The semicolon makes X;Y a name the reader refuses, so the file exists but its reading fails.
    KelmarTest::WriteFile(broken, "<Tables><Table Name='DEEDLIST'><Column Name='X;Y'/></Table></Tables>");
    generator.m_strExtraColumnsFile = Path(broken.string());
    Generate();
    // The list is not cleared between the two runs, so the second box is the entry at index 1.
    ASSERT_EQ(2u, g_boxes.size());
    // Only the beginning is compared, because the reader's own error text follows it.
    EXPECT_EQ(0u,
              g_boxes[1].find("Error!|Error during reading extra columns/indexes/primary keys information "
                              "has occured:\r\n"))
        << g_boxes[1];
    EXPECT_EQ("TITLE:Text:255 NUM:Integer", Table(u"DEEDLIST").columns);
}

TEST_F(SchemaGenerator, BothSetsAreRequired)
{
    // Only the storage set is taken away; the main set from SetUp stays, so the assertion raised
    // has to be the one on the storage set.
    generator.m_pStorageDefSet = DbXmlSchemaGenerator::DefinitionSetPtrC();
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     generator.GenerateXMLSchema();
                                 }).find("!m_pStorageDefSet.IsEmpty()"));
}

} // namespace
