/*
 * Feeds ULD text to a ULDDocReader and checks the documents it builds and the events it raises on
 * the way. Most tests build the text with Doc, read it through a ULDLog and compare its log, where
 * "start", "got", "invalid", "warning" and "error" entries stand in the order they came and
 * documents appear as one-line trees. Others look into the target document, compare two ways of
 * filing fields or bind handlers of their own. The session tests pull documents with
 * GetNextDocument, where the document pool and the key generator come into play.
 */
#include "kelmardoc_ReadDocumentShown.h"
#include "kelmardoc_SessionTestSupport.h"
#include "kelmardoc_TextSource.h"
#include "kelmardoc_ULDReaderSupport.h"

#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocTest;
using KelmarDoc::ULDDocReader;
using Log = std::vector<std::string>;

// A document of the ULD definitions keyed 1, with `lines` after its key line.
std::string Doc(const std::string& lines, const std::string& key = "1")
{
    return "blk= DOC\r\nKEY= " + key + "\r\n" + lines;
}

std::string Written(const DocumentPtr& document, void (*setup)(KelmarDoc::ULDDocWriter&) = nullptr)
{
    const Streams::DynamicMemTextWriteStreamAPtr memory = Streams::DynamicMemTextWriteStreamA::Create();
    KelmarDoc::ULDDocWriter writer;
    // setup gets the writer before anything is written, so what it sets holds for the whole
    // output; null leaves the writer as it is made.
    if (setup)
        setup(writer);
    writer.BeginWrite(Streams::IWriteStreamPtr(memory));
    writer.Write(KelmarDoc::DocumentPtrC(document));
    // The text is taken only after EndWrite, when the writer has finished with the stream.
    writer.EndWrite();
    return Text(memory->GetString());
}

// ---- the writer's output read back ---------------------------------------------------------

TEST(ULDDocReader, ReadsTheGoldenFileBackIntoTheTreeThatWasWritten)
{
    const DocumentPtr expected = GoldenDocument();
    // The level lines come back as ordinary fields.
    expected->GetRootBlock()->SetChildFieldValue(u"LV", String(u"1."));
    expected->GetRootBlock()->GetChildBlock(0)->SetChildFieldValue(u"LV", String(u"1.1."));

    ULDLog read;
    EXPECT_TRUE(
        read.Read(KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/uld/document.uld")));
    EXPECT_EQ(read.log, (Log{"start", "got " + Tree(KelmarDoc::DocumentPtrC(expected))}));
    // The same tree once more as literal text. Comparing only two computed trees would not show it
    // if both lost the same field.
    EXPECT_EQ(Tree(KelmarDoc::DocumentPtrC(expected)),
              "DOC(KEY=1 LV=1. TI=Estate papers NT=First line of the note\\r\\nsecond line R=alpha R=beta "
              "R=gamma RR={\\rtf1 one} RR={\\rtf1 two} G=group{M=member m N=member n} E= "
              "DOC.PART(KEY=2 LV=1.1. TI=Letters DOC.SUB.PIECE(KEY=3 TI=Letter to the mayor)))");
    // The tree shows the KEY field; the key of the document itself is compared separately.
    const DocumentPtr target = read.reader->GetTargetDocument();
    EXPECT_EQ(Text(target->GetKey().GetText()), Text(expected->GetKey().GetText()));
}

TEST(ULDDocReader, KeepsSingleSpacedWordsAndBreaksAWordLongerThanALine)
{
    std::u16string words;
    // Forty words of 1 to 12 letters, so that line ends fall at different places: word 0 is "a",
    // word 11 is twelve times "l", word 12 is a single "m".
    for (int i = 0; i < 40; ++i)
        words += (i ? u" " : u"") + std::u16string(static_cast<std::size_t>(1 + i % 12), u'a' + i % 26);
    // With 60 characters this word must come back whole, while the 130 in the note below come back
    // in pieces of 60, 60 and 10.
    words += u" " + std::u16string(60, u'w');
    const DocumentPtr document = NewULDDocument();
    document->GetRootBlock()->SetChildFieldValue(u"TI", String(words.c_str()));
    document->GetRootBlock()->SetChildFieldValue(u"NT", String(std::u16string(130, u'x').c_str()));

    ULDLog read;
    EXPECT_TRUE(read.Read(Written(document)));
    const DocumentPtr back = read.reader->GetTargetDocument();
    // A break the writer puts between words is read back as the single space that stood there.
    // Only a break inside a word remains, as a line break in the value.
    EXPECT_EQ(KelmarTest::Wide(back->GetRootBlock()->GetChildFieldValue(u"TI")), words);
    EXPECT_EQ(Text(back->GetRootBlock()->GetChildFieldValue(u"NT")),
              std::string(60, 'x') + "\r\n" + std::string(60, 'x') + "\r\n" + std::string(10, 'x'));
}

// ---- lines --------------------------------------------------------------------------------

TEST(ULDDocReader, ClassifiesLinesAndContinuesValues)
{
    // One case is one document: the lines after its key line, the fields they should give, and the
    // messages expected between "start" and "got".
    struct Case
    {
        const char* what;
        std::string lines;
        // Goes into m_bIgnoreCRLF, with which a continuation line is joined by one space whether
        // it is indented or not.
        bool join;
        std::string fields; // the root's fields after the key
        Log messages;
    };
    // A tag line needs the equals sign directly behind the tag and a space after it: "TI=w" and
    // "TI = w" are text and continue the open value, whereas a "blk" line is accepted in either
    // form. In an ordinary field a continuation with exactly one leading space is joined by a
    // space; with none, two or a tab it begins a new line of the value. In "blk PART" the sign is
    // missed at column 5, behind the four characters "blk ".
    const std::vector<Case> cases = {
        {"blank lines and comments", "\r\n   \r\n*** c\r\n#s c\r\n  #S c\r\nTI= a\r\n", false, "TI=a", {}},
        {"a block delimiter", "blk= PART\r\nKEY= 2\r\n", false, "DOC.PART(KEY=2)", {}},
        {"spaces around the equals sign", "blk = PART  \r\nKEY= 2\r\n", false, "DOC.PART(KEY=2)", {}},
        {"no space", "blk=PART\r\nKEY= 2\r\n", false, "DOC.PART(KEY=2)", {}},
        {"a whole nested id", "blk= DOC.PART\r\nKEY= 2\r\n", false, "DOC.PART(KEY=2)", {}},
        {"no equals sign",
         "TI= a\r\nblk PART\r\nTI= b\r\n",
         false,
         "TI=a\\r\\nb",
         {"error 4:5 '=' expected."}},
        {"no space after the equals sign", "TI= v\r\nTI=w\r\n", false, "TI=v\\r\\nTI=w", {}},
        {"a space before it", "TI= v\r\nTI = w\r\n", false, "TI=v\\r\\nTI = w", {}},
        {"one leading space", "TI= first\r\n second\r\n", false, "TI=first second", {}},
        {"two leading spaces", "TI= first\r\n  second\r\n", false, "TI=first\\r\\n  second", {}},
        {"a tab", "TI= first\r\n\tsecond\r\n", false, "TI=first\\r\\n\tsecond", {}},
        {"a tag that ignores line breaks", "IC= first\r\n  second\r\n", false, "IC=first   second", {}},
        {"the join option, two spaces", "TI= first\r\n  second\r\n", true, "TI=first second", {}},
        {"the join option, no space", "TI= first\r\nsecond\r\n", true, "TI=first second", {}},
        {"rich text", "RR= {\\rtf1 a}\r\n  b\r\n", false, "RR={\\rtf1 a}  b", {}},
        {"an empty value", "TI= \r\n", false, "TI=", {}},
        {"an unknown tag with an empty value", "TI= t\r\nQ= \r\n", false, "TI=t\\r\\nQ= ", {}},
        {"a word too long for a tag", "TI= t\r\nTOOLONGTAG= v\r\n", false, "TI=t\\r\\nTOOLONGTAG= v", {}},
        {"an unknown tag continues the open field",
         "TI= t\r\nXY= v\r\n",
         false,
         "TI=t\\r\\nXY= v",
         {"warning 4:1 'XY' is not a valid tag identifier."}},
        {"two tags of the case",
         "TI= t\r\nab= v\r\n",
         false,
         "TI=t\\r\\nab= v",
         {"warning 4:1 'ab' is not a valid tag identifier."}},
        {"an unknown tag without open field",
         "blk= PART\r\nXY= v\r\nKEY= 2\r\n",
         false,
         "DOC.PART(KEY=2)",
         {"error 4:1 Unexpected tag 'XY' in definition set"}},
        {"a tag found ignoring case",
         "ti= v\r\n",
         false,
         "TI=v",
         {"warning 3:1 Tag 'ti' is not found in def-set. Another one is found instead with different case."}},
        {"a member under its group", "G= g\r\nM= m\r\n more\r\nN= n\r\n", false, "G=g{M=m more N=n}", {}},
        {"a member met again starts an occurrence",
         "G= g\r\nM= m\r\nM= m2\r\n",
         false,
         "G=g{M=m} G={M=m2}",
         {}},
        {"a group line met again", "G= g\r\nM= m\r\nG= h\r\n", false, "G=g{M=m} G=h", {}},
        {"a member without its group", "N= n\r\n", false, "G={N=n}", {}},
        {"a repeated value split", "R= a &\r\n b &\r\n c\r\nD= x ; y\r\n", false, "R=a R=b R=c D=x D=y", {}},
        {"a value that ends in its delimiter", "R= a&\r\n b\r\n", false, "R=a R=b", {}},
        {"a key the document holds, without key generator",
         "blk= PART\r\nKEY= 1\r\n",
         false,
         "DOC.PART(KEY=1)",
         {}},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so that no open field or option is carried over to the next.
        ULDLog read;
        read.reader->m_bIgnoreCRLF = c.join;
        read.Read(Doc(c.lines));
        // Messages come after "start" and before "got", because a document is announced only when
        // its lines have been read.
        Log expected = c.messages;
        expected.insert(expected.begin(), "start");
        expected.push_back("got DOC(KEY=1 " + c.fields + ")");
        EXPECT_EQ(read.log, expected) << c.what;
    }
}

// ---- fields read as a run of their block ---------------------------------------------------

// What reading `text` into one target shows: each document as it is announced, and
// the target as every handler of the reader saw it when called (warnings, errors,
// progress). Watched, a handler of the target's OnBlockChildAdded sees every child
// arrive, so that each field is placed on its own.
std::string ReadShown(const std::string& text, bool watched)
{
    // Takes down each event together with the state of the target at that moment. If a run of
    // fields were filed too late, a handler would see a document without them, and the two records
    // would differ.
    struct Watch
    {
        // Counting is all it does; that it is bound is what makes the reader place the fields one
        // at a time.
        void Added(KelmarDoc::Document*, const BlockPtr&, const KelmarDoc::DocNodePtr&) { ++added; }
        void Note(const std::string& what)
        {
            // A progress report comes before the first line is read, when there is no root block
            // to show yet.
            shown += "\n" + what + " with " + (target->HasRootBlock() ? Shown(target) : std::string("-"));
        }
        void Warning(Lexmoor::ReaderBase*, int line, int column, const String& message)
        {
            Note("warning " + std::to_string(line) + ":" + std::to_string(column) + " " + Text(message));
        }
        void Error(Lexmoor::ReaderBase*, int line, int column, const Lexmoor::ReaderBase::InfoPtr& info)
        {
            Note("error " + std::to_string(line) + ":" + std::to_string(column) + " " + info->GetMessage());
        }
        void Progress(Lexmoor::ReaderBase*, long long position, long long, long long)
        {
            Note("progress " + std::to_string(position));
        }
        void Got(const KelmarDoc::IDocReader*, const DocumentPtr& document) { Note("got " + Tree(document)); }
        void Invalid(const KelmarDoc::IDocReader*, const DocumentPtr& document)
        {
            Note("invalid " + Tree(document));
        }

        DocumentPtr target{new KelmarDoc::Document(false)};
        int added = 0;
        std::string shown;
    } watch;
    // Bound before the reader gets the target, so that the whole reading is watched from the first
    // block on.
    if (watched)
        watch.target->OnBlockChildAdded.Bind<Watch, &Watch::Added>(&watch);
    const Holdwell::AutoPtr<ULDDocReader> reader(new ULDDocReader(false));
    reader->OnWarning.Bind<Watch, &Watch::Warning>(&watch);
    reader->OnError.Bind<Watch, &Watch::Error>(&watch);
    reader->OnProgress.Bind<Watch, &Watch::Progress>(&watch);
    reader->OnGotDocument.Bind<Watch, &Watch::Got>(&watch);
    reader->OnGotInvalidDocument.Bind<Watch, &Watch::Invalid>(&watch);
    reader->SetTargetDocument(watch.target);
    reader->ReadFromStream(TextStream(text), ULDDocReader::DefinitionSetPtrC(ULDDefinitions()));
    // The handler points to the local watch, so it is taken off before the function ends.
    watch.target->OnBlockChildAdded.Clear();
    // Makes sure that the two readings really differ: with the handler at least one child must
    // have been counted, without it none.
    EXPECT_EQ(watched, watch.added > 0);
    return watch.shown;
}

// The fields of a block that arrive in the order of their definitions join it as a
// run that is filed before anything else reaches the document; whatever breaks the
// order, and every other kind of line, takes the road of a field placed on its own.
// Either way the documents, and what the handlers see of them, are the same.
TEST(ULDDocReader, FieldsReadAsARunEqualThoseReadOneByOne)
{
    // Line 1000, the last before a progress report, is the first field of a run.
    std::string progress = Doc("");
    for (int i = 2; i < 220; ++i)
        progress += "blk= PART\r\nKEY= " + std::to_string(i) + "\r\nTI= t\r\nNT= n\r\nE= e\r\n";
    // The texts interrupt a run in different ways: by an earlier definition, a repeated field, a
    // continuation line, an unknown tag, a group, a new block or a new document.
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"the golden file",
         KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/uld/document.uld")},
        {"in the order of the definitions", Doc("LV= 1.\r\nTI= t\r\nNT= n\r\nE= e\r\nS= s\r\nF= f\r\n")},
        {"a definition before the last one's", Doc("TI= t\r\nNT= n\r\nLV= l\r\nE= e\r\n")},
        {"a field that is not repeated, again and apart",
         Doc("TI= a\r\nTI= b\r\nNT= n\r\nTI= c\r\nE= e\r\n")},
        {"continuation lines", Doc("TI= first\r\n second\r\nNT= a\r\n  b\r\nIC= c\r\n  d\r\n")},
        {"an unknown tag, a word and a tag ignoring case",
         Doc("TI= t\r\nXY= v\r\nNT= n\r\nTOOLONGTAG= w\r\nE= e\r\nab= x\r\ns= y\r\nF= f\r\n")},
        {"empty values", Doc("TI= \r\nNT= n\r\nE= \r\nS= s\r\n")},
        {"repetitions and a group", Doc("TI= t\r\nR= a &\r\n b\r\nG= g\r\nM= m\r\nE= e\r\nS= s\r\n")},
        {"a member without its group", Doc("TI= t\r\nN= n\r\nE= e\r\n")},
        {"the key behind other fields", "blk= DOC\r\nTI= t\r\nKEY= 1\r\nNT= n\r\n"},
        {"a block without key", Doc("TI= t\r\nblk= PART\r\nTI= p\r\nNT= q\r\n")},
        {"blocks and documents",
         Doc("TI= t\r\nblk= PART\r\nKEY= 2\r\nTI= p\r\nNT= q\r\nblk= SUB.PIECE\r\nKEY= 3\r\nNT= "
             "r\r\nblk= PART\r\nKEY= 4\r\nE= e\r\n") +
             Doc("TI= second\r\nE= e\r\n", "5")},
        {"a key the document holds", Doc("TI= t\r\nblk= PART\r\nKEY= 1\r\nTI= x\r\nNT= y\r\n")},
        {"a field without block", "TI= t\r\n" + Doc("TI= u\r\n")},
        {"progress reports", progress},
    };
    // No expected output is written down here: the reading with the handler is the reference for
    // the one without. What the right result is, the tests that compare logs say.
    for (const auto& c : cases)
        EXPECT_EQ(ReadShown(c.text, false), ReadShown(c.text, true)) << c.what;
}

// ---- errors and warnings -----------------------------------------------------------------

TEST(ULDDocReader, ReportsEachErrorWithItsLineAndColumnAndItsOutcome)
{
    // Here a case gives its whole text, since some of them go wrong before there is a valid root
    // block or key.
    struct Case
    {
        const char* what;
        std::string text;
        // The complete log in its order, so an additional event fails a case as much as a missing
        // one.
        Log log;
    };
    const std::vector<Case> cases = {
        {"1024 an empty group",
         Doc("G= \r\n"),
         {"start", "warning 3:1 Group with tag 'G' in block 'UNIT    00000001' has missed leading aspect.",
          "got DOC(KEY=1 G=---)"}},
        {"1034 a tag the segment does not hold",
         Doc("X= v\r\n"),
         {"start", "error 3:1 Segment 'UNIT' definition does not contain tag 'X'.", "invalid DOC(KEY=1)"}},
        {"1035 a duplicate later in the block",
         Doc("TI= a\r\nNT= n\r\nTI= b\r\n"),
         {"start",
          "warning 5:1 The duplicated field 'TI' has been met in block 'UNIT    00000001' possibly because "
          "of "
          "missed block delimiter (blk=).",
          "got DOC(KEY=1 TI=a\\r\\nb NT=n)"}},
        {"a duplicate on the next line", Doc("TI= a\r\nTI= b\r\n"), {"start", "got DOC(KEY=1 TI=a\\r\\nb)"}},
        {"1036 no equals sign",
         "blk DOC\r\nblk= DOC\r\nKEY= 1\r\n",
         {"start", "error 1:5 '=' expected.", "got DOC(KEY=1)"}},
        {"1037 an unknown last block type",
         Doc("blk= SUB\r\nTI= skipped\r\nblk= DOC\r\nKEY= 2\r\n"),
         {"start", "error 3:6 Unexpected document type 'SUB' in definition set", "got DOC(KEY=1)", "start",
          "got DOC(KEY=2)"}},
        {"1037 at the end of the input",
         Doc("blk= SUB\r\nTI= skipped\r\n"),
         {"start", "error 3:6 Unexpected document type 'SUB' in definition set", "got DOC(KEY=1)"}},
        {"1038 a nested block first",
         "blk= DOC.PART\r\nblk= DOC\r\nKEY= 1\r\n",
         {"start", "error 1:6 Wrong block nesting level (2). New root block is expected instead.",
          "invalid DOC(KEY=1)"}},
        {"1038 and 1044 with fields",
         "blk= DOC.PART\r\nTI= a\r\nTI= b\r\nblk= DOC\r\nKEY= 1\r\n",
         {"start", "error 1:6 Wrong block nesting level (2). New root block is expected instead.",
          "error 2:1 a field 'TI' doesn't belong to any block possibly because of missed block delimiter "
          "(blk=).",
          "start", "got DOC(KEY=1)"}},
        {"1039 a block of another document type",
         Doc("blk= OTH.SUB\r\nTI= t\r\n"),
         {"start", "error 3:6 In document type 'DOC' the block type 'OTH.SUB' is not allowed.",
          "got DOC(KEY=1 TI=t)"}},
        {"1043 an indented line without field",
         "blk= DOC\r\n  more\r\nKEY= 1\r\n",
         {"start",
          "error 2:3 Unrecognized characters sequence - ''. If it is multi-line field value continuation "
          "then "
          "the first line with tag is not detected.",
          "got DOC(KEY=1)"}},
        {"1043 a line at column 0",
         "blk= DOC\r\nTI=v\r\nKEY= 1\r\n",
         {"start",
          "error 2:1 Unrecognized characters sequence - 'TI'. If it is multi-line field value continuation "
          "then the first line with tag is not detected.",
          "got DOC(KEY=1)"}},
        {"1045 no key",
         "blk= DOC\r\nTI= t\r\n",
         {"start", "error 2:1 Missed document-key field for document type: 'KEY'.", "invalid DOC(TI=t)"}},
        {"1045 an empty key in a later document",
         Doc("blk= DOC\r\nKEY=  \r\n"),
         {"start", "got DOC(KEY=1)", "start",
          "error 4:19 Missed document-key field for document type: 'KEY'.", "invalid DOC(KEY=)"}},
        {"a root block ends the document",
         Doc("TI= a\r\n") + Doc("TI= b\r\n", "2"),
         {"start", "got DOC(KEY=1 TI=a)", "start", "got DOC(KEY=2 TI=b)"}},
        {"comments alone", "*** nothing\r\n\r\n", {"start"}},
    };
    for (const Case& c : cases) {
        ULDLog read;
        read.Read(c.text);
        EXPECT_EQ(read.log, c.log) << c.what;
    }
}

TEST(ULDDocReader, SkipsADocumentOfUnknownTypeAndReadsTheRootLineAgainInTheNextCall)
{
    const std::string text = "blk= NOPE\r\nTI= x\r\nblk= NADA\r\nTI= y\r\nblk= DOC\r\nKEY= 2\r\nTI= z\r\n";
    ULDLog read;
    read.reader->BeginRead(TextStream(text), ULDDocReader::DefinitionSetPtrC(ULDDefinitions()));
    const DocumentPtr document(new KelmarDoc::Document(false));
    std::vector<bool> results;
    // A call that meets an unknown type returns false without being at the end of the input, so
    // AtEnd and not the result has to steer the loop.
    while (!read.reader->AtEnd())
        results.push_back(read.reader->ReadDocument(document));
    // A call at the end announces the emptied document as invalid.
    EXPECT_FALSE(read.reader->ReadDocument(document));
    read.reader->EndRead();
    EXPECT_EQ(results, (std::vector<bool>{false, false, true}));
    // The line of the second unknown type is read twice; the line numbers count it
    // once.
    EXPECT_EQ(read.log, (Log{"start", "error 1:6 Unexpected document type 'NOPE' in definition set",
                             "error 3:6 Unexpected document type 'NADA' in definition set", "start",
                             "error 3:6 Unexpected document type 'NADA' in definition set", "start",
                             "got DOC(KEY=2 TI=z)", "invalid -"}));
}

// ---- reading modes ------------------------------------------------------------------------

TEST(ULDDocReader, ReadsFilesWholeWithEveryDocumentInTheTargetOrOneDocument)
{
    const KelmarTest::TemporaryFolder folder("ulddocreader");
    const std::string path = folder.Path("in.uld").string();
    // The line of spaces before the first block must be passed over without an error.
    KelmarTest::WriteFile(path, "  \r\n" + Doc("TI= a\r\n") + Doc("TI= b\r\n", "2"));
    const String name{Textura::StringT<char>(path.c_str())};
    const auto definitions = ULDDocReader::DefinitionSetPtrC(ULDDefinitions());

    ULDLog read;
    // With a target set, both documents are read into this one object. The second tree shows only
    // its own title, so the target is emptied in between, and a handler must take what it needs of
    // the first document while it is announced.
    const DocumentPtr target(new KelmarDoc::Document(false));
    read.reader->SetTargetDocument(target);
    EXPECT_TRUE(read.reader->ReadFromFile(name, definitions));
    EXPECT_EQ(read.log, (Log{"start", "got DOC(KEY=1 TI=a)", "start", "got DOC(KEY=2 TI=b)"}));
    EXPECT_EQ(read.announced, (std::vector<const KelmarDoc::Document*>{target.Get(), target.Get()}));

    ULDLog single;
    const DocumentPtr one(new KelmarDoc::Document(false));
    // Reading stops behind the first document although the file holds a second one, which leaves
    // no entry in the log.
    EXPECT_TRUE(single.reader->ReadSingleDocumentFromFile(name, definitions, one));
    EXPECT_EQ(single.log, (Log{"start", "got DOC(KEY=1 TI=a)"}));

    // A file that does not exist raises an error instead of being read as an empty one.
    EXPECT_NE(KelmarTest::RaisedText([&] { single.reader->ReadFromFile(name + u".none", definitions); }), "");
}

TEST(ULDDocReader, ReportsProgressAtEveryThousandthLineAndAtTheEnd)
{
    std::string text = Doc("TI= a\r\n");
    // Each of these lines takes 7 bytes with its line end, and the three lines before them take 10
    // + 8 + 7 = 25, so every position can be calculated.
    for (int i = 0; i < 2200; ++i)
        text += " more\r\n";
    struct Progress
    {
        std::vector<long long> positions;
        void Got(Lexmoor::ReaderBase*, long long position, long long minimum, long long maximum)
        {
            // The range is the same in each report: from 0 to the size of the whole text.
            EXPECT_EQ(minimum, 0);
            EXPECT_EQ(maximum, static_cast<long long>(size));
            positions.push_back(position);
        }
        std::size_t size = 0;
    } progress{{}, text.size()};
    ULDLog read;
    read.reader->OnProgress.Bind<Progress, &Progress::Got>(&progress);
    EXPECT_TRUE(read.Read(text));
    // Before lines 1, 1001 and 2001, and at the end.
    EXPECT_EQ(progress.positions,
              (std::vector<long long>{0, 25 + 997 * 7, 25 + 1997 * 7, static_cast<long long>(text.size())}));
}

TEST(ULDDocReader, GoesOnAfterAFailingDocumentOnlyWithAnErrorHandler)
{
    // Without a handler the first error ends the read.
    ULDLog raising(false);
    // The raised text is the bare message; the line and column shown in a log's error entries are
    // not part of it.
    EXPECT_EQ(KelmarTest::RaisedText([&] { raising.Read(Doc("blk PART\r\n") + Doc("", "2")); }),
              "'=' expected.");

    // With one, an error raised while a document is read is reported at the line
    // that failed, and the next document is read from the line after it.
    struct Failing
    {
        // Counts the warnings so that only the first one raises; any later one passes, and the
        // reader can be seen going on.
        int calls = 0;
        void Warn(Lexmoor::ReaderBase*, int, int, const String&)
        {
            if (++calls == 1)
                Faulter::ThrowException(u"refused");
        }
    } failing;
    ULDLog read;
    read.reader->OnWarning.Bind<Failing, &Failing::Warn>(&failing);
    EXPECT_TRUE(read.Read(Doc("ti= a\r\nTI= b\r\n") + Doc("", "2")));
    // The rest of the failed document has no block to go to, and its skipped lines
    // make no document.
    EXPECT_EQ(read.log, (Log{"start", "error 3:1 refused", "start",
                             "error 4:1 a field 'TI' doesn't belong to any block possibly because of missed "
                             "block delimiter (blk=).",
                             "start", "got DOC(KEY=2)"}));
}

// The text literal is split behind \xE1 because a hex escape takes in every hex digit that
// follows; the "e" would otherwise become part of the number.
TEST(ULDDocReader, DecodesTheLinesInItsCodePage)
{
    // Python: b"Gr\x81\xe1e".decode("cp850") == "Grüße"
    const std::string text = Doc("TI= Gr\x81\xE1"
                                 "e\r\n");
    // No code page is set on this reader, so the result shows its default, which must decode these
    // bytes as cp850 does.
    ULDLog read;
    EXPECT_TRUE(read.Read(text));
    EXPECT_EQ(KelmarTest::Wide(read.reader->GetTargetDocument()->GetRootBlock()->GetChildFieldValue(u"TI")),
              u"Gr\u00FC\u00DFe");
    ULDLog latin;
    // Has to be set before Read, which decodes the lines. In code page 1252 the byte 0xE1 is "á",
    // and 0x81, which has no character there, comes through as the control character U+0081.
    latin.reader->m_nCodePage = 1252;
    EXPECT_TRUE(latin.Read(text));
    EXPECT_EQ(KelmarTest::Wide(latin.reader->GetTargetDocument()->GetRootBlock()->GetChildFieldValue(u"TI")),
              u"Gr\u0081\u00E1e");
}

// ---- pulling documents through a session ------------------------------------------------

class ULDDocReaderSession : public SessionFixture
{
protected:
    // The tests below hand over only a source and never a definition set; the session set here is
    // all else the reader has to go by.
    ULDDocReaderSession() { read.reader->SetSession(session); }

    std::string Fonds(int n, const std::string& title)
    {
        // Three lines for each document, which is the measure for the line numbers in the expected
        // messages.
        return "blk= BESTAND\r\nKEY= " + std::to_string(n) + "\r\nTITEL= " + title + "\r\n";
    }
    PersistentDocumentPtr Pooled(int n)
    {
        // Stays null when the pool has no such document. The pointer returned is itself a use of
        // the document, so a test must not hold it longer than it means to.
        PersistentDocumentPtr found;
        Store().FindDocumentInPool(FondsKey(n), found);
        return found;
    }

    // One reader serves a whole test, so its line count goes on from one source to the next.
    ULDLog read;
};

TEST_F(ULDDocReaderSession, GetNextDocumentPassesOverWhatIsNotDeliveredAndEndsEmptyWithoutAnEvent)
{
    const std::string text =
        "blk= NOPE\r\nTITEL= x\r\n" + Fonds(1, "one") + "blk= BESTAND\r\nTITEL= no key\r\n" + Fonds(2, "two");
    read.reader->SetSource(TextSource::Create(text));
    std::vector<std::string> titles;
    // The loop ends at the null pointer. Neither the unknown type nor the document without a key
    // ends it: GetNextDocument goes on by itself to the next document it can deliver.
    for (DocumentPtr document; !(document = read.reader->GetNextDocument()).IsNull();)
        titles.push_back(Text(document->GetRootBlock()->GetChildFieldValue(u"TITEL")));
    EXPECT_EQ(titles, (std::vector<std::string>{"one", "two"}));
    // Asked again at the end, it stays null. The log compared below closes with the document
    // "two", so this call raises no event.
    EXPECT_TRUE(read.reader->GetNextDocument().IsNull());
    EXPECT_EQ(read.log, (Log{"start", "error 1:6 Unexpected document type 'NOPE' in definition set", "start",
                             "got BESTAND(KEY=1 TITEL=one)", "start",
                             "error 7:56 Missed document-key field for document type: 'KEY'.",
                             "invalid BESTAND(TITEL=no key)", "start", "got BESTAND(KEY=2 TITEL=two)"}));
}

TEST_F(ULDDocReaderSession, ReplacesOnlyAPooledDocumentThatIsCleanAndNotInUse)
{
    const auto next = [&](const std::string& text) {
        read.reader->SetSource(TextSource::Create(text));
        return read.reader->GetNextDocument();
    };
    // Nothing pooled: the document enters the pool.
    std::string first = Fonds(1, "first");
    DocumentPtr document = next(first);
    EXPECT_EQ(Pooled(1).Get(), document.Get());

    // A clean pooled document that only the pool holds gives way.
    document.Reset();
    // The Reset before this is needed: the test's own pointer would otherwise count as a use, and
    // the pooled document would stay.
    std::string second = Fonds(1, "second");
    document = next(second);
    EXPECT_EQ(Pooled(1).Get(), document.Get());

    // Held elsewhere, or changed, it stays; the document read is delivered beside it.
    const PersistentDocumentPtr held = Pooled(1);
    // document and held point to the same object. With document let go, held is the one use
    // outside the pool, and it alone must keep the pooled document in place.
    document.Reset();
    std::string third = Fonds(1, "third");
    document = next(third);
    ASSERT_FALSE(document.IsNull());
    EXPECT_EQ(Text(document->GetRootBlock()->GetChildFieldValue(u"TITEL")), "third");
    EXPECT_EQ(Pooled(1).Get(), held.Get());
    // held still refers to it, so the fourth text meets a document that is both in use and
    // changed.
    held->SetDirtyState();
    std::string fourth = Fonds(1, "fourth");
    EXPECT_FALSE(next(fourth).IsNull());
    EXPECT_EQ(Pooled(1).Get(), held.Get());
    EXPECT_EQ(read.Entries("warning"),
              (Log{"warning 9:1 Document 'BESTAND 00000001' is changed or in use in the "
                   "document pool; the document read is delivered without the pool.",
                   "warning 12:1 Document 'BESTAND 00000001' is changed or in use in the "
                   "document pool; the document read is delivered without the pool."}));
    // document is still the third one, delivered beside the pool. It must be a persistent document
    // all the same, and neither of the two states may be left locked after the delivery.
    auto* persistent = dynamic_cast<KelmarDoc::PersistentDocument*>(document.Get());
    ASSERT_NE(persistent, nullptr);
    EXPECT_FALSE(persistent->IsAutoSetBlockCreatorLocked());
    EXPECT_FALSE(persistent->IsDirtyStateLocked());
}

TEST_F(ULDDocReaderSession, GivesABlockWhoseKeyTheDocumentHoldsAKeyOfItsOwn)
{
    // The generator hands out these two keys in this order.
    Environment().keys->toHand = {KelmarDef::BlockKey(String(u"UNIT    00000007")),
                                  KelmarDef::BlockKey(String(u"UNIT    00000008"))};
    // The first AKTE block asks for key 1, which the root already holds, and the second names no
    // key; they get 7 and 8 from the generator. Without a key generator a key met twice stays as
    // it is, as a case of ClassifiesLinesAndContinuesValues shows.
    const std::string text = Fonds(1, "root") + "blk= AKTE\r\nKEY= 1\r\nblk= AKTE\r\nTITEL= no key\r\n";
    read.reader->SetSource(TextSource::Create(text));
    const DocumentPtr document = read.reader->GetNextDocument();
    ASSERT_FALSE(document.IsNull());
    // The first file's key names the root; the second has no key field.
    EXPECT_EQ(Tree(KelmarDoc::DocumentPtrC(document)),
              "BESTAND(KEY=1 TITEL=root BESTAND.AKTE(KEY=00000007) BESTAND.AKTE(KEY=00000008 TITEL=no key))");
    // Child 1 is the second AKTE block. Its key must agree with the KEY field that was added to
    // it.
    EXPECT_EQ(Text(document->GetRootBlock()->GetChildBlock(1)->GetKey().GetText()), "UNIT    00000008");
}

TEST(ULDDocReader, RefusesAnEmptySourceOrSession)
{
    const Holdwell::AutoPtr<ULDDocReader> reader(new ULDDocReader(false));
    // A null pointer is refused when it is handed over and not at the first read, so the error
    // arises in the caller that passed it.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { reader->SetSource(Holdwell::CoPtr<KelmarDoc::IDocReaderSource>()); })),
              "!pSource.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { reader->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>()); })),
              "!m_pSession.IsEmpty()");
}

} // namespace
