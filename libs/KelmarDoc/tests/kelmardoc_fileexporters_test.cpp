// The XML and ULD exporters: their files unsorted and sorted, read back, the
// attribute events, the sort-data file and the code page of sorted documents.
#include "kelmardoc_ExportSupport.h"
#include "kelmardoc_XMLReaderSupport.h"

#include <kelmardoc_exporters.h>

#include <kelmar/testing/Hex.h>

#include <cstdlib>

namespace KelmarDocTest {
namespace {

using KelmarDoc::ULDDocumentExporter;
using KelmarDoc::XMLDocumentExporter;

// Stores documents 1, 2 and 5. The gap in the keys lets a range such as 1 to 5 find three
// documents, and the COL1 values sort as 2, 1, 5, so sorted output can be told from key order.
// Document 1 carries markup characters and a double hyphen for the XML escaping, document 5 two
// letters outside ASCII for the code page.
class FileExporterTest : public ExportFixture
{
protected:
    FileExporterTest()
    {
        Add(1, {{u"TITEL", u"One"}, {u"COL1", u"b -- <x>"}, {u"RICH", u"{\\rtf1 one}"}});
        Add(2, {{u"TITEL", u"Two"}, {u"COL1", u"a"}});
        Add(5, {{u"TITEL", u"Gr\u00FC\u00DFe"}, {u"COL1", u"c"}, {u"COL2", u"z"}});
    }
    // The keys and COL1 values of the documents the XML document reader finds in the file.
    std::vector<std::string> ReadBack(const std::string& file)
    {
        LoggedReader reader;
        EXPECT_TRUE(reader.Read(Read(file), definitions));
        // The first error is printed on failure.
        EXPECT_TRUE(reader.Entries("error").empty()) << reader.Entries("error")[0];
        std::vector<std::string> found;
        for (const DocumentPtr& document : reader.documents)
            found.push_back(Text(document->GetKey().GetText()) + " " +
                            Text(document->GetRootBlock()->GetChildFieldValue(u"COL1")));
        return found;
    }
    bool WellFormed(const std::string& file) const
    {
        // Runs through the shell with the path in single quotes, so the path must not hold one.
        // The answer is also false when xmllint is not installed.
        return std::system(("xmllint --noout '" + Path(file) + "'").c_str()) == 0;
    }
    static std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        // The search goes on one character after each hit, so overlapping occurrences would count
        // separately.
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(FileExporterTest, XmlUnsortedInSelectionOrderAndSortedWithKeyComments)
{
    Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
    Configure(*exporter);
    exporter->SetExportPlainText(true);
    Run(*exporter, "plain.xml", Sets{Set({ExportRange(1, 5)})});
    const std::string plain = Read("plain.xml");
    EXPECT_EQ(std::string::npos, plain.find("<!--")) << plain;
    EXPECT_EQ(
        (std::vector<std::string>{"EXP     00000001 b -- <x>", "EXP     00000002 a", "EXP     00000005 c"}),
        ReadBack("plain.xml"));
    EXPECT_TRUE(WellFormed("plain.xml"));

    SortFields fields;
    SortBy(fields, u"EXP", {u"COL1"});
    // The same three documents as before, but from two ranges and with a sort field, so a changed
    // order comes from the sorting and not from the selection.
    Run(*exporter, "sorted.xml", Sets{Set({ExportRange(1, 2), ExportRange(5, 5)})}, fields);
    const std::string sorted = Read("sorted.xml");
    // The searched text stops before the last digit of the key, so one pattern matches the
    // comments of documents 1, 2 and 5.
    EXPECT_EQ(3u, Count(sorted, "<!-- Document sorting key: '{ EXP     0000000")) << sorted;
    // The comment must stand directly before its document, with nothing but the line end and the
    // indentation between them.
    EXPECT_EQ(3u, Count(sorted, " -->\r\n  <kx:Document ")) << sorted;
    EXPECT_NE(std::string::npos, sorted.find("'{ EXP     00000002, { ttText:a } }'")) << sorted;
    EXPECT_EQ(
        (std::vector<std::string>{"EXP     00000002 a", "EXP     00000001 b -- <x>", "EXP     00000005 c"}),
        ReadBack("sorted.xml"));
    // Document 1 sorts by "b -- <x>", and XML forbids a double hyphen inside a comment. The file
    // passes only if the key comment does not carry it unchanged.
    EXPECT_TRUE(WellFormed("sorted.xml"));
    // Plain text governs the sorted documents as well.
    for (const std::string* text : {&plain, &sorted}) {
        EXPECT_EQ(std::string::npos, text->find("rtf1")) << *text;
        EXPECT_NE(std::string::npos, text->find("Value=\"one\"")) << *text;
    }
}

// Adds Seen="<n>" to each element whose event fires, and counts the events.
struct AttributeLog
{
    void Block(KelmarDoc::DocumentExporterBase*, const Holdwell::AutoPtrC<KelmarDoc::Block>&,
               Holdwell::RefPtr<Markwell::XMLWriteStream> stream)
    {
        ++blocks;
        // An attribute can be added only while the element's start tag is still open, so the event
        // has to come before any content of the element.
        stream->WriteAttribute(u"BlockSeen", u"1");
    }
    void Document(KelmarDoc::DocumentExporterBase*, const Holdwell::AutoPtrC<KelmarDoc::Document>&,
                  Holdwell::RefPtr<Markwell::XMLWriteStream> stream)
    {
        ++documents;
        stream->WriteAttribute(u"DocumentSeen", u"1");
    }
    void Field(KelmarDoc::DocumentExporterBase*, const Holdwell::AutoPtrC<KelmarDoc::Field>&,
               Holdwell::RefPtr<Markwell::XMLWriteStream> stream)
    {
        ++fields;
        stream->WriteAttribute(u"FieldSeen", u"1");
    }
    int blocks = 0;
    int documents = 0;
    int fields = 0;
};

TEST_F(FileExporterTest, AttributeEventsOfDirectAndSortedDocuments)
{
    AttributeLog log;
    XMLDocumentExporter::BlockEvent onBlock;
    // The events keep the address of log, so log must outlive the exporters and is later reset by
    // assignment in place, not replaced by another object.
    onBlock.Bind<AttributeLog, &AttributeLog::Block>(&log);
    XMLDocumentExporter::DocumentEvent onDocument;
    onDocument.Bind<AttributeLog, &AttributeLog::Document>(&log);
    XMLDocumentExporter::FieldEvent onField;
    onField.Bind<AttributeLog, &AttributeLog::Field>(&log);
    const auto exporterWithEvents = [&] {
        Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
        Configure(*exporter);
        exporter->_SetOnBlockAttributesWriting(onBlock);
        exporter->_SetOnDocumentAttributesWriting(onDocument);
        exporter->_SetOnFieldAttributesWriting(onField);
        return exporter;
    };

    // One range without sort fields is written directly, and all three kinds of event fire.
    Run(*exporterWithEvents(), "direct.xml", Sets{Set({ExportRange(2, 2)})});
    EXPECT_EQ(1, log.blocks);
    EXPECT_EQ(1, log.documents);
    EXPECT_EQ(3, log.fields); // KEY, TITEL, COL1
    EXPECT_EQ(3u, Count(Read("direct.xml"), "FieldSeen=\"1\""));

    log = AttributeLog();
    // Two ranges take the sorted way even without sort fields. There the documents are rendered
    // beforehand, and just the field event fires.
    Run(*exporterWithEvents(), "sorted.xml", Sets{Set({ExportRange(1, 1), ExportRange(5, 5)})});
    EXPECT_EQ(0, log.blocks);
    EXPECT_EQ(0, log.documents);
    // Document 1 has KEY, TITEL, COL1 and RICH, document 5 has KEY, TITEL, COL1 and COL2: 4 + 4 =
    // 8.
    EXPECT_EQ(8, log.fields);
    // The attributes went into the rendered documents.
    const std::string sorted = Read("sorted.xml");
    EXPECT_EQ(8u, Count(sorted, "FieldSeen=\"1\"")) << sorted;
    EXPECT_EQ(0u, Count(sorted, "BlockSeen"));
    EXPECT_TRUE(WellFormed("sorted.xml"));

    log = AttributeLog();
    Holdwell::AutoPtr<XMLDocumentExporter> cleared(new XMLDocumentExporter);
    Configure(*cleared);
    cleared->_SetOnFieldAttributesWriting(onField);
    // Setting an empty event takes the place of the bound one; the export must then run without
    // calling anything.
    cleared->_SetOnFieldAttributesWriting(XMLDocumentExporter::FieldEvent());
    Run(*cleared, "cleared.xml", Sets{Set({ExportRange(1, 1), ExportRange(5, 5)})});
    EXPECT_EQ(0, log.fields);
    EXPECT_EQ(2u, ReadBack("cleared.xml").size());
}

TEST_F(FileExporterTest, UldSortDataBesideASortedSingleRange)
{
    Holdwell::AutoPtr<ULDDocumentExporter> exporter(new ULDDocumentExporter);
    Configure(*exporter);
    exporter->SetExportSortData(true);
    SortFields fields;
    SortBy(fields, u"EXP", {u"COL1", u"COL2"});
    Run(*exporter, "out.uld", Sets{Set({ExportRange(2, 5)})}, fields);
    const std::string two = "blk= EXP\r\nKEY= 00000002\r\nTITEL= Two\r\nCOL1= a\r\n";
    // The literal is split after \xE1 because a hex escape takes in every hex digit that follows,
    // and the next letter, e, is one.
    const std::string five = "blk= EXP\r\nKEY= 00000005\r\nTITEL= Gr\x81\xE1"
                             "e\r\nCOL1= c\r\nCOL2= z\r\n";
    // Guards the expected text itself: the five bytes of the title must be those of the ULD code
    // page before the file is compared with them.
    EXPECT_EQ(KelmarTest::BytesFromHex("47 72 81 E1 65"), five.substr(five.find("Gr"), 5));
    EXPECT_EQ(two + five, Read("out.uld"));
    // The sort data has seven numbered lines for each document. Two sort fields fill #S0 and #S1;
    // the other five hold the bare prefix t.
    const std::string bare = "#S2= t\r\n#S3= t\r\n#S4= t\r\n#S5= t\r\n#S6= t\r\n";
    // Each document's sort lines stand before its ULD text. Document 2 has no COL2, so its #S1 is
    // a bare t, while document 5 gives tc and tz.
    EXPECT_EQ("#S0= ta\r\n#S1= t\r\n" + bare + two + "#S0= tc\r\n#S1= tz\r\n" + bare + five, Read("out.srt"));

    // Over document definitions nothing sorts: the file is there and empty.
    Holdwell::AutoPtr<ULDDocumentExporter> all(new ULDDocumentExporter);
    Configure(*all);
    all->SetExportSortData(true);
    // An empty array of definitions does not mean an empty export: document 5 is found in the file
    // below.
    all->Process(String(Textura::StringT<char>(Path("all.uld").c_str())),
                 DocumentExporterBase::DocumentDefArray(), Markwell::XMLUTF8);
    EXPECT_TRUE(Exists("all.srt"));
    EXPECT_EQ("", Read("all.srt"));
    EXPECT_NE(std::string::npos, Read("all.uld").find("KEY= 00000005"));
}

TEST_F(FileExporterTest, UldSortedDocumentsAreTheUnsortedBytes)
{
    // Sort data sorts the single range by key, which is the selection's order here.
    const auto exportTo = [&](const std::string& file, bool sortData) {
        Holdwell::AutoPtr<ULDDocumentExporter> exporter(new ULDDocumentExporter);
        Configure(*exporter);
        exporter->SetExportPlainText(true);
        exporter->SetExportSortData(sortData);
        // Emptied for each run, so that the status line looked for below cannot come from the run
        // before.
        events.lines.clear();
        Run(*exporter, file, Sets{Set({ExportRange(1, 5)})});
        // This status belongs to the sorted way. Checking it proves that the two runs really went
        // different ways; equal bytes alone would not show that.
        EXPECT_EQ(sortData, std::find(events.lines.begin(), events.lines.end(),
                                      "status Saving documents...") != events.lines.end());
        return Read(file);
    };
    const std::string unsorted = exportTo("plain.uld", false);
    EXPECT_EQ(unsorted, exportTo("sorted.uld", true));
    EXPECT_NE(std::string::npos, unsorted.find("TITEL= Gr\x81\xE1"
                                               "e\r\n"))
        << unsorted;
    EXPECT_NE(std::string::npos, unsorted.find("RICH= one\r\n")) << unsorted;
}

} // namespace
} // namespace KelmarDocTest
