// The CSV and packed exporters: the CSV table under two locales and read back by
// Python's csv module, its refusals and warnings, and packed files through their
// numbered temporary files.
#include "kelmardoc_ExportSupport.h"
#include "kelmardoc_XMLReaderSupport.h"

#include <kelmardoc_exporters.h>
#include <kelmardoc_xmldocreader.h>

#include <Squeezel_Compressor.h>

#include <kelmar/testing/Raised.h>

#include <cstdlib>

namespace KelmarDocTest {
namespace {

using KelmarDoc::CSVDocumentExporter;
using KelmarDoc::PackedDocumentExporter;
using KelmarTest::RaisedText;

// Supplies the table documents, the CSV export and a second opinion on the result from Python, so
// that the quoting is judged by a parser other than the project's own.
class FlatExporterTest : public ExportFixture
{
protected:
    // Document 1: A, B twice, C with white space, a repeated group G of two
    // occurrences and a part; document 2: A, B, C.
    void AddTableDocuments()
    {
        const PersistentDocumentPtr first = Add(1, {{u"A", u"a 1"}});
        const BlockPtr root = first->GetRootBlock();
        root->CreateChildField(u"B", String(u"b1"));
        root->CreateChildField(u"B", String(u"b2"));
        // Holds a line break, a tab, a double blank and a blank at the end. The export turns each
        // run of white space into one blank and keeps the last one.
        root->CreateChildField(u"C", String(u"line\r\nbreak\tand  blanks "));
        for (const char16_t* n : {u"1", u"2"}) {
            const FieldPtr group = root->CreateChildField(u"G", String(u"g") + n);
            group->CreateChildField(u"X", String(u"x") + n);
            group->CreateChildField(u"Y", String(u"y") + n);
        }
        // The part is made from the first child block definition of EXP. It gets a row of its own
        // in the table.
        const BlockPtr part = root->CreateChildBlock(
            definitions->GetDocumentDef(u"EXP")->GetRootBlockDef()->GetChildBlockDefs().c_At());
        part->SetChildFieldValue(u"KEY", u"7");
        part->SetChildFieldValue(u"A", u"in the part");
        const PersistentDocumentPtr second = Add(2, {{u"A", u"a2"}, {u"C", u"c2"}});
        // B is added after C here, yet it lands in the B column: a value finds its column by its
        // tag, not by its place in the document.
        second->GetRootBlock()->CreateChildField(u"B", String(u"b3"));
    }
    std::string ExportCsv(const std::string& file, const Sets& sets)
    {
        Holdwell::AutoPtr<CSVDocumentExporter> exporter(
            new CSVDocumentExporter(String(Textura::StringT<char>(Path(file).c_str()))));
        Configure(*exporter);
        Run(*exporter, file, sets);
        return Read(file);
    }
    // The rows Python's csv module reads, items joined by "|".
    std::string PythonRows(const std::string& file, char delimiter) const
    {
        const std::string out = Path(file + ".rows");
        // The empty newline argument hands line ends to the csv module untouched, so that it, and
        // not the file layer, takes the rows apart.
        const std::string script = "import csv,sys\n"
                                   "with open(sys.argv[1], newline='', encoding='cp1252') as f, "
                                   "open(sys.argv[2], 'w') as o:\n"
                                   "    for row in csv.reader(f, delimiter=sys.argv[3]):\n"
                                   "        o.write('|'.join(row) + '\\n')\n";
        KelmarTest::WriteFile(folder.Path("rows.py"), script);
        // The delimiter is quoted like the paths, since a bare semicolon would end the shell
        // command.
        const std::string command = "python3 '" + Path("rows.py") + "' '" + Path(file) + "' '" + out + "' '" +
                                    std::string(1, delimiter) + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
        return KelmarTest::ReadFile(out);
    }
};

TEST_F(FlatExporterTest, CsvTableUnderTwoLocales)
{
    AddTableDocuments();
    std::string german;
    {
        // The pinned locale holds for this block only; the second export further down runs after
        // it has been released.
        const KelmarTest::PinnedLocale pinned(1031);
        german = ExportCsv("de.csv", Sets{Set({ExportRange(1, 2)})});
    }
    // Repeated fields share a cell, joined by " / ", and a group's own text and its members are
    // joined by commas: g1,x1,y1 / g2,x2,y2. The part's key cell shows a bare 7, whereas its
    // document key is padded and follows that of the document it belongs to. Columns without a
    // value stay empty.
    EXPECT_EQ("#DocumentKey;#KEY;#A;#B;#C;#G\r\n"
              "\"EXP     00000001\";00000001;\"a 1\";\"b1 / b2\";\"line break and blanks \";"
              "\"g1,x1,y1 / g2,x2,y2\"\r\n"
              "\"EXP     00000001/ITEMS   00000007\";7;\"in the part\";;;\r\n"
              "\"EXP     00000002\";00000002;a2;b3;c2;\r\n",
              german);
    EXPECT_EQ("#DocumentKey|#KEY|#A|#B|#C|#G\n"
              "EXP     00000001|00000001|a 1|b1 / b2|line break and blanks |g1,x1,y1 / g2,x2,y2\n"
              "EXP     00000001/ITEMS   00000007|7|in the part|||\n"
              "EXP     00000002|00000002|a2|b3|c2|\n",
              PythonRows("de.csv", ';'));

    const std::string englishText = ExportCsv("en.csv", Sets{Set({ExportRange(1, 2)})});
    EXPECT_NE(std::string::npos, englishText.find("\"g1,x1,y1 / g2,x2,y2\"\r\n")) << englishText;
    // The separators differ between the files, but the parsed rows must not. The commas inside the
    // group cell make this hard for the second file: unquoted, they would split G into more cells.
    EXPECT_EQ(PythonRows("de.csv", ';'), PythonRows("en.csv", ','));
}

TEST_F(FlatExporterTest, CsvRefusesAnotherDefinitionAndReportsFieldsWithoutColumn)
{
    // The first document fixes the columns: A gets one, SECRET does not, as sensitive data is
    // switched off below. TITEL and C of document 2 therefore have no place to go.
    Add(1, {{u"A", u"a1"}, {u"SECRET", u"hidden"}});
    Add(2, {{u"A", u"a2"}, {u"TITEL", u"no column"}, {u"C", u"no column either"}});
    Add(1, {{u"TITEL", u"source"}}, u"QUELLE");
    Holdwell::AutoPtr<CSVDocumentExporter> exporter(
        new CSVDocumentExporter(String(Textura::StringT<char>(Path("out.csv").c_str()))));
    Configure(*exporter);
    // With no error handler bound, the refusal is expected to reach the caller as an exception.
    exporter->OnError.Clear();
    exporter->SetExportSensitiveData(false);
    EXPECT_EQ(
        "CSV format provides export of documents with the same columns set only.\n"
        "Columns set is different for selected documents.\n"
        "Possible reasons are:\n"
        " - compressed,or hierarchical view is selected for export;\n"
        " - selected documents have different type;",
        RaisedText([&] {
            Run(*exporter, "out.csv", Sets{Set({ExportRange(1, 2)}), Set({ExportRange(1, 1, u"QUELLE")})});
        }));
    // The refusal comes when the document of the other definition arrives, so the rows written
    // before it stay in the file.
    EXPECT_EQ("#DocumentKey,#KEY,#A\r\n"
              "\"EXP     00000001\",00000001,a1\r\n"
              "\"EXP     00000002\",00000002,a2\r\n",
              Read("out.csv"));
    // One warning for a document names all its fields without a column. Document 1 gets none, so
    // withholding SECRET is not reported.
    const std::vector<std::string> warnings = {"warning Document EXP     00000002 holds fields without a "
                                               "column in the CSV file; they are not exported: "
                                               "TITEL, C."};
    std::vector<std::string> seen;
    for (const std::string& line : events.lines)
        if (line.compare(0, 8, "warning ") == 0)
            seen.push_back(line);
    EXPECT_EQ(warnings, seen);
}

// Replaces every document by document 5.
struct Replacer
{
    void Replace(KelmarDoc::DocumentExporterBase*, Holdwell::AutoPtrC<KelmarDoc::Document>& document, bool&)
    {
        // The event passes the document by reference; what is assigned here is what the exporter
        // goes on to write.
        document = by;
    }
    Holdwell::AutoPtrC<KelmarDoc::Document> by;
};

TEST_F(FlatExporterTest, CsvDocumentsAsTheyArriveAndNoneLeavesAnEmptyFile)
{
    Add(1, {{u"A", u"one"}});
    Add(5, {{u"A", u"five"}});
    // Two sets in descending key order: written as selected, not sorted.
    EXPECT_EQ("#DocumentKey,#KEY,#A\r\n"
              "\"EXP     00000005\",00000005,five\r\n"
              "\"EXP     00000001\",00000001,one\r\n",
              ExportCsv("two.csv", Sets{Set({ExportRange(5, 5)}), Set({ExportRange(1, 1)})}));

    // The header is written along with the first document. A selection that finds none leaves the
    // file empty, without even a header.
    EXPECT_EQ("", ExportCsv("none.csv", Sets{Set({ExportRange(20, 30)})}));

    Replacer replacer;
    // The list follows the order of the Add calls, so index 1 is document 5.
    replacer.by = Holdwell::AutoPtrC<KelmarDoc::Document>(session->recording->fixture[1]);
    Holdwell::AutoPtr<CSVDocumentExporter> exporter(
        new CSVDocumentExporter(String(Textura::StringT<char>(Path("replaced.csv").c_str()))));
    Configure(*exporter);
    exporter->OnBeforeWriteDocument.Bind<Replacer, &Replacer::Replace>(&replacer);
    Run(*exporter, "replaced.csv", Sets{Set({ExportRange(1, 1)})});
    EXPECT_EQ("#DocumentKey,#KEY,#A\r\n\"EXP     00000005\",00000005,five\r\n", Read("replaced.csv"));
}

// Exports documents 1 and 2 and looks at two things: what the packed file holds once it is
// unpacked, and which other files are left in the folder.
class PackedExporterTest : public FlatExporterTest
{
protected:
    PackedExporterTest()
    {
        Add(1, {{u"A", u"one"}});
        Add(2, {{u"A", u"two"}});
    }
    // The keys of the documents in the packed file, read back.
    std::vector<std::string> Unpacked(const std::string& file)
    {
        // The source offers the unpacked content as a file of its own, so it has to stay alive
        // until that file has been read.
        const KelmarDoc::kzipSourceFile source(String(Textura::StringT<char>(Path(file).c_str())));
        EXPECT_TRUE(static_cast<bool>(source));
        LoggedReader reader;
        EXPECT_TRUE(reader.Read(KelmarTest::ReadFile(Text(source.FileName())), definitions));
        std::vector<std::string> keys;
        for (const DocumentPtr& document : reader.documents)
            keys.push_back(Text(document->GetKey().GetText()));
        return keys;
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no particular order; sorting makes the lists
        // comparable. Entries inside subfolders are not listed.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Records which temporary files exist while documents are written.
struct TmpWatch
{
    void Before(KelmarDoc::DocumentExporterBase*, Holdwell::AutoPtrC<KelmarDoc::Document>&, bool&)
    {
        // Notes each name that exists at the moment, so one document can add two entries. The
        // watch borrows the folder and must not outlive it.
        for (const char* name : {"out0.tmp", "out1.tmp"})
            if (std::filesystem::exists(folder->Path(name)))
                seen.push_back(name);
    }
    const KelmarTest::TemporaryFolder* folder;
    std::vector<std::string> seen;
};

TEST_F(PackedExporterTest, ThroughANumberedTemporaryFile)
{
    struct Case
    {
        bool zeroTaken;
        std::vector<std::string> seen;
    };
    // Two documents are written in each case. With out0.tmp free, it is seen twice. With it taken,
    // the exporter moves on to out1.tmp, and both files are seen at both documents, which gives
    // four entries.
    for (const Case& c : {Case{false, {"out0.tmp", "out0.tmp"}},
                          Case{true, {"out0.tmp", "out1.tmp", "out0.tmp", "out1.tmp"}}}) {
        if (c.zeroTaken)
            KelmarTest::WriteFile(folder.Path("out0.tmp"), "someone else's");
        TmpWatch watch{&folder, {}};
        Holdwell::AutoPtr<PackedDocumentExporter> exporter(new PackedDocumentExporter);
        Configure(*exporter);
        exporter->OnBeforeWriteDocument.Bind<TmpWatch, &TmpWatch::Before>(&watch);
        // The first range finds nothing, as there is no document 5 here. It must neither fire the
        // event nor disturb the documents that follow.
        Run(*exporter, "out", Sets{Set({ExportRange(5, 5)}), Set({ExportRange(1, 2)})});
        EXPECT_EQ(c.seen, watch.seen);
        EXPECT_EQ((std::vector<std::string>{"EXP     00000001", "EXP     00000002"}), Unpacked("out"));
        const std::vector<std::string> files =
            c.zeroTaken ? std::vector<std::string>{"out", "out0.tmp"} : std::vector<std::string>{"out"};
        // The exporter's own temporary file is gone after the export, while one that was there
        // before stays. In the second case the target from the first case already exists and is
        // written anew.
        EXPECT_EQ(files, Files());
    }
    // The occupied name was passed over, not overwritten.
    EXPECT_EQ("someone else's", Read("out0.tmp"));
}

TEST_F(PackedExporterTest, ACancelledExportIsPackedToo)
{
    struct StopAfterFirst
    {
        void Ask(KelmarDoc::DocumentExporterBase* exporter, bool& go)
        {
            // Counts finished documents, so the first is complete when the export is told to stop.
            if (exporter->GetNumberOfDocumentsExported() >= 1)
                go = false;
        }
    } stop;
    Holdwell::AutoPtr<PackedDocumentExporter> exporter(new PackedDocumentExporter);
    Configure(*exporter);
    exporter->OnQueryTerminate.Bind<StopAfterFirst, &StopAfterFirst::Ask>(&stop);
    // The cancellation still reaches the caller as an exception, but what was written up to then
    // is packed first.
    EXPECT_THROW(Run(*exporter, "out.kzip", Sets{Set({ExportRange(1, 2)})}), Faulter::AbortException);
    EXPECT_EQ(std::vector<std::string>{"EXP     00000001"}, Unpacked("out.kzip"));
    // The temporary file is cleaned up on this way out as well.
    EXPECT_EQ(std::vector<std::string>{"out.kzip"}, Files());
}

TEST_F(PackedExporterTest, OneDocumentAndAFailingCompression)
{
    // A file already sits on a name formed from the target and a number. The export must leave it
    // alone and still produce out.
    KelmarTest::WriteFile(folder.Path("out0"), "taken");
    KelmarDoc::PackedDocumentExport(String(Textura::StringT<char>(Path("out").c_str())),
                                    Holdwell::AutoPtrC<KelmarDoc::Document>(session->recording->fixture[0]));
    EXPECT_EQ(std::vector<std::string>{"EXP     00000001"}, Unpacked("out"));
    EXPECT_EQ((std::vector<std::string>{"out", "out0"}), Files());

    // A folder in the target's place: the compressed file cannot take its name.
    std::filesystem::create_directory(folder.Path("target"));
    // The file makes the folder non-empty, and its content later shows that the failed export left
    // the folder as it was.
    KelmarTest::WriteFile(folder.Path("target/kept"), "kept");
    Holdwell::AutoPtr<PackedDocumentExporter> exporter(new PackedDocumentExporter);
    Configure(*exporter);
    const std::string raised = RaisedText([&] { Run(*exporter, "target", Sets{Set({ExportRange(1, 2)})}); });
    // Position 0 means that the message begins with these words; what follows them is left open.
    EXPECT_EQ(0u, raised.find("Compression error")) << raised;
    // A failed compression leaves no temporary file behind either.
    EXPECT_EQ((std::vector<std::string>{"out", "out0", "target"}), Files());
    EXPECT_EQ("kept", Read("target/kept"));
}

} // namespace
} // namespace KelmarDocTest
